# LOOPS writes to port 42h (the timer's channel 2, which drives the speaker
# only once port 61h lets it), then int 20h. LOOPS comes from the assembler's
# --defsym.
        .code16
        .text
        mov     $LOOPS, %ecx
        xor     %al, %al
1:      out     %al, $0x42
        dec     %ecx
        jnz     1b
        int     $0x20
