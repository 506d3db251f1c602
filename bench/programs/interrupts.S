# LOOPS calls of int 10h function 0Dh (read a pixel) in CGA mode 4, then
# back to text mode 3 and int 20h. LOOPS comes from the assembler's --defsym.
        .code16
        .text
        mov     $0x0004, %ax
        int     $0x10
        mov     $LOOPS, %esi
        mov     $100, %cx
        mov     $50, %dx
1:      mov     $0x0D, %ah
        xor     %bh, %bh
        int     $0x10
        dec     %esi
        jnz     1b
        mov     $0x0003, %ax
        int     $0x10
        int     $0x20
