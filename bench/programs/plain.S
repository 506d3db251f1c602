# Ten register-only instructions a pass, LOOPS passes, then int 20h.
# LOOPS comes from the assembler's --defsym.
        .code16
        .text
        mov     $LOOPS, %ecx
        xor     %eax, %eax
        mov     $3, %ebx
1:      add     %ebx, %eax
        xor     %eax, %edx
        inc     %esi
        sub     %esi, %edi
        mov     %edx, %ebx
        shl     $1, %eax
        or      %edx, %esi
        add     %edi, %ebp
        dec     %ecx
        jnz     1b
        int     $0x20
