/* The two serial ports: the first carries a copy of the program's console
   bytes, exactly as written; the second the loader's own lines ("boot:
   ..."), so that a host reads each apart. A port that is not there reads
   FFh, which says "ready", so nothing waits for it. */

    .equ FirstSerialPort, 0x3F8
    .equ SecondSerialPort, 0x2F8
    .equ LineStatus, 5
    .equ TransmitterEmpty, 0x20

    .text
/* Both ports at 115,200 baud, 8 data bits, no parity, 1 stop bit, their
   FIFOs on, no interrupts. */
serial_setup:
    mov $FirstSerialPort, %dx
    call serial_port_setup
    mov $SecondSerialPort, %dx
    jmp serial_port_setup

serial_port_setup:
    mov $serial_settings, %si
    mov $SerialSettingCount, %cx
1:  lodsw                               /* AL: register, AH: value */
    push %dx
    add %al, %dl                        /* no carry: the ports' bases end in F8h */
    mov %ah, %al
    out %al, %dx
    pop %dx
    loop 1b
    ret

/* AL to the port at DX once it can take it; every register is kept. */
serial_put:
    push %cx
    push %ax
    push %dx
    add $LineStatus, %dx
    mov $0xFFFF, %cx                    /* far longer than a byte takes at 115,200 baud */
1:  in %dx, %al
    test $TransmitterEmpty, %al
    loopz 1b
    pop %dx
    pop %ax
    out %al, %dx
    pop %cx
    ret

/* The loader's lines: to the second port, and to the screen too once
   report_on_screen is set. report_char keeps every register; the others
   may change AX and SI. */
report_char:
    push %dx
    mov $SecondSerialPort, %dx
    call serial_put
    pop %dx
    cmpb $0, report_on_screen
    je 1f
    call screen_char
1:  ret

/* The zero-ended text at DS:SI. */
report_text:
    lodsb
    test %al, %al
    jz 1f
    call report_char
    jmp report_text
1:  ret

report_line_end:
    mov $'\r', %al
    call report_char
    mov $'\n', %al
    jmp report_char

/* AX as an unsigned decimal number. */
report_decimal:
    push %bx
    push %cx
    push %dx
    mov $10, %bx
    xor %cx, %cx
1:  xor %dx, %dx
    div %bx
    push %dx
    inc %cx
    test %ax, %ax
    jnz 1b
2:  pop %ax
    add $'0', %al
    call report_char
    loop 2b
    pop %dx
    pop %cx
    pop %bx
    ret

/* AL as two hexadecimal digits. */
report_hex_byte:
    push %cx
    push %ax
    mov $4, %cl
    shr %cl, %al
    call report_hex_digit
    pop %ax
    push %ax
    and $0x0F, %al
    call report_hex_digit
    pop %ax
    pop %cx
    ret

report_hex_digit:
    add $'0', %al
    cmp $'9', %al
    jbe 1f
    add $'A' - '9' - 1, %al
1:  jmp report_char

    .data
/* Register offset and value: interrupts off; the divisor latch open for a
   divisor of 1 (115,200 baud); 8N1 and the latch closed; the FIFOs on and
   cleared; DTR and RTS on. */
serial_settings:
    .byte 1, 0x00
    .byte 3, 0x80
    .byte 0, 0x01
    .byte 1, 0x00
    .byte 3, 0x03
    .byte 2, 0xC7
    .byte 4, 0x03
    .equ SerialSettingCount, (. - serial_settings) / 2
report_on_screen: .byte 0
