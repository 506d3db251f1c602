# Ten instructions a pass, two of them stores and one a load, LOOPS passes,
# then int 20h. LOOPS comes from the assembler's --defsym.
        .code16
        .text
        mov     $LOOPS, %ecx
        mov     $cells, %bx
        xor     %eax, %eax
1:      mov     %ax, (%bx)
        mov     %dx, 2(%bx)
        mov     4(%bx), %si
        add     %si, %ax
        inc     %dx
        xor     %ax, %di
        sub     %di, %bp
        or      %bp, %dx
        dec     %ecx
        jnz     1b
        int     $0x20
cells:  .word   0, 0, 7
