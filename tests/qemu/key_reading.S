/* A .COM that reads the keys a key script types (key_reading_check.sh
   types "aB{F1}xy{Enter}{Ctrl+A}{Alt+X}{Esc}{Up}{CapsLock}q") in the ways
   everyday programs read them, and writes what each way answered, one line
   each, in hex:
      peek  int 16h 01h, polled (with hlt) until a key is there: AX, and
            AX again from a second 01h (the key stays)
      read  int 16h 00h: the same key taken (a: 1E61)
      dos   int 21h 08h: B (42), then F1 as 00 and its scan code 3B
      bda   the BIOS data area's buffer, once it holds two keys: the words
            at 40:[40:1A] and after it, as int 09h stored them (x, y), then
            the head and tail offsets (40:1A, 40:1C) after int 16h 00h has
            taken both
      keys  int 16h 00h: Enter (1C0D), Ctrl+A (1E01), Alt+X (2D00), Esc
            (011B)
      ext   int 16h 11h, polled until a key is there, then 10h: the
            keypad's Up (4800) both times
      caps  int 16h 00h after Caps Lock: Q (1051); int 16h 02h's AL and the
            flags at 40:17 (bit 6, Caps Lock, set)
   then ends with status 0.
   Built with
     g++ -m32 -nostdlib -no-pie -x assembler-with-cpp key_reading.S \
         -Wl,--oformat=binary,-Ttext=0x100,-e,start,--build-id=none -o KEYS.COM */
    .code16
    .text
    .globl start
start:
    mov $0x40, %ax
    mov %ax, %es                        /* ES: the data area */
    sti

    mov $peek_text, %si
    call label
1:  mov $0x01, %ah
    int $0x16
    jnz 2f
    hlt
    jmp 1b
2:  call word_out
    mov $0x01, %ah
    int $0x16
    call word_out
    call line_end

    mov $read_text, %si
    call label
    xor %ah, %ah
    int $0x16
    call word_out
    call line_end

    mov $dos_text, %si
    call label
    mov $3, %cx
1:  push %cx
    mov $0x08, %ah
    int $0x21
    call byte_out
    pop %cx
    loop 1b
    call line_end

    mov $bda_text, %si
    call label
1:  mov %es:0x1C, %ax                   /* two keys in the buffer (or more) */
    sub %es:0x1A, %ax
    jns 2f
    add $0x20, %ax
2:  cmp $4, %ax
    jae 3f
    hlt
    jmp 1b
3:  mov %es:0x1A, %bx
    mov %es:(%bx), %ax
    call word_out
    add $2, %bx
    cmp $0x3E, %bx
    jb 4f
    mov $0x1E, %bx
4:  mov %es:(%bx), %ax
    call word_out
    xor %ah, %ah
    int $0x16
    xor %ah, %ah
    int $0x16
    mov %es:0x1A, %ax
    call word_out
    mov %es:0x1C, %ax
    call word_out
    call line_end

    mov $keys_text, %si
    call label
    mov $4, %cx
1:  push %cx
    xor %ah, %ah
    int $0x16
    call word_out
    pop %cx
    loop 1b
    call line_end

    mov $extended_text, %si
    call label
1:  mov $0x11, %ah
    int $0x16
    jnz 2f
    hlt
    jmp 1b
2:  call word_out
    mov $0x10, %ah
    int $0x16
    call word_out
    call line_end

    mov $caps_text, %si
    call label
    xor %ah, %ah
    int $0x16
    call word_out
    mov $0x02, %ah
    int $0x16
    call byte_out
    mov %es:0x17, %al
    call byte_out
    call line_end

    mov $0x4C00, %ax
    int $0x21

/* The text at SI up to its zero. */
label:
    cld
1:  lodsb
    test %al, %al
    jz 2f
    mov %al, %dl
    mov $0x02, %ah
    int $0x21
    jmp 1b
2:  ret

/* A space, then AX (word_out) or AL (byte_out) in hex. */
word_out:
    push %ax
    call space
    pop %ax
    push %ax
    mov %ah, %al
    call hex_byte
    pop %ax
    jmp hex_byte
byte_out:
    push %ax
    call space
    pop %ax
hex_byte:
    push %ax
    shr $4, %al
    call hex_digit
    pop %ax
hex_digit:
    and $0x0F, %al
    add $'0', %al
    cmp $'9', %al
    jbe 1f
    add $'A' - '9' - 1, %al
1:  mov %al, %dl
    mov $0x02, %ah
    int $0x21
    ret
space:
    mov $' ', %dl
    mov $0x02, %ah
    int $0x21
    ret
line_end:
    mov $0x0D, %dl
    mov $0x02, %ah
    int $0x21
    mov $0x0A, %dl
    int $0x21
    ret

peek_text: .asciz "peek"
read_text: .asciz "read"
dos_text: .asciz "dos"
bda_text: .asciz "bda"
keys_text: .asciz "keys"
extended_text: .asciz "ext"
caps_text: .asciz "caps"
