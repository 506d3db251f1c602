# memory.S with its cells on a page of their own, 8 KiB past the code, where
# QEMU finds no translated code to look through on each store. Unicorn 2.0.1
# still takes its slow path for every store there (see bench/RESULTS.md).
# LOOPS comes from the assembler's --defsym.
        .code16
        .text
        mov     $LOOPS, %ecx
        mov     $0x2000, %bx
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
        .org    0x2000 - 0x100
        .word   0, 0, 7
