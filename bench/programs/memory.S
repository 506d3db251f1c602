# Ten instructions a pass, two of them stores and one a load, LOOPS passes,
# then int 20h. LOOPS comes from the assembler's --defsym, and so may one
# of these:
#   APART  the cells on a page of their own, 8 KiB past the code, where QEMU
#          finds no translated code to look through on each store (Unicorn
#          2.0.1 still takes its slow path for every store there)
#   LOADS  the two stores made loads: the rate this loop would have on a
#          Unicorn that keeps stores on its fast path, as 2.0.1 does not
# (bench/RESULTS.md has the figures.)
        .code16
        .text
        mov     $LOOPS, %ecx
        mov     $cells, %bx
        xor     %eax, %eax
.ifdef LOADS
1:      mov     (%bx), %di
        mov     2(%bx), %di
.else
1:      mov     %ax, (%bx)
        mov     %dx, 2(%bx)
.endif
        mov     4(%bx), %si
        add     %si, %ax
        inc     %dx
        xor     %ax, %di
        sub     %di, %bp
        or      %bp, %dx
        dec     %ecx
        jnz     1b
        int     $0x20
.ifdef APART
        .org    0x2000 - 0x100      # the file starts at offset 100h
.endif
cells:  .word   0, 0, 7
