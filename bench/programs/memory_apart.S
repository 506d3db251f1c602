# memory.S with its cells on a page of their own, away from the code: the
# stores that the processor's own code page slows (see bench/RESULTS.md) do
# not slow these. Ten instructions a pass, two of them stores and one a load, LOOPS passes,
# then int 20h. LOOPS comes from the assembler's --defsym.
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
