# memory.S with its two stores made loads: the rate memory.S would have on a
# Unicorn that keeps stores on its fast path, as 2.0.1 does not (every store
# there takes QEMU's path for pages that hold translated code, see
# bench/RESULTS.md). LOOPS comes from the assembler's --defsym.
        .code16
        .text
        mov     $LOOPS, %ecx
        mov     $cells, %bx
        xor     %eax, %eax
1:      mov     (%bx), %di
        mov     2(%bx), %di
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
