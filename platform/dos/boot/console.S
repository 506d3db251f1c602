/* The console, as DOS's is: each character through the firmware's
   teletype (int 10h function 0Eh) on the active page, in colour 7 (what a
   graphics mode takes of it), and here also a copy to the first serial
   port, byte for byte. */

    .equ ConsoleColour, 0x07
    .equ FirmwareDataSegment, 0x40
    .equ ActivePage, 0x62               /* in the firmware's data */

    .text
/* AL to the console; every register is kept. */
console_char:
    push %dx
    mov $FirstSerialPort, %dx
    call serial_put
    pop %dx
    jmp screen_char

/* AL to the screen alone; every register is kept (some firmware of old
   changes BP and more in a teletype call that scrolls). */
screen_char:
    push %ax
    push %bx
    push %cx
    push %dx
    push %si
    push %di
    push %bp
    push %ds
    mov $FirmwareDataSegment, %bx
    mov %bx, %ds
    mov ActivePage, %bh
    mov $ConsoleColour, %bl
    mov $0x0E, %ah
    int $0x10
    pop %ds
    pop %bp
    pop %di
    pop %si
    pop %dx
    pop %cx
    pop %bx
    pop %ax
    ret
