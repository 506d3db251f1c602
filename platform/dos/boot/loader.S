/* The loader: builds the program segment prefix as DOS does for a .COM,
   takes over int 20h and int 21h, starts the program as DOS would, and
   when the program ends reports its exit status: a line on the second
   serial port, then, once a key is pressed, the status to QEMU's
   isa-debug-exit device at port F4h, which ends QEMU with status
   2 x value + 1. Where nothing answers there, the PC halts. */

    .text
loader_start:
    call serial_setup
    mov $loaded_text, %si
    call report_text
    mov $ProgramBytes, %ax
    call report_decimal
    mov $loaded_at_text, %si
    call report_text
    call silence_start
    call prefix_build
    call dos_vectors_install
    jmp program_start

/* The program segment prefix, as much of it as a .COM reads: int 20h at
   offset 0 (a near return to offset 0 ends the program), the first segment
   past the program's memory at 2, int 21h and a far return at 50h, an
   empty command tail at 80h. The rest stays as the disk gave it: zeros. */
prefix_build:
    mov $ProgramSegment, %ax
    mov %ax, %es
    movw $0x20CD, %es:0x00
    int $0x12                           /* the memory in KB */
    mov $6, %cl
    shl %cl, %ax                        /* KB to 16-byte paragraphs */
    mov %ax, %es:0x02
    movw $0x21CD, %es:0x50
    movb $0xCB, %es:0x52
    movb $0x00, %es:0x80
    movb $0x0D, %es:0x81
    ret

/* Vectors 20h and 21h to the loader's DOS; no other vector changes. */
dos_vectors_install:
    xor %ax, %ax
    mov %ax, %es
    cli
    movw $program_end_call, %es:0x20 * 4
    mov %cs, %es:0x20 * 4 + 2
    movw $dos_call, %es:0x21 * 4
    mov %cs, %es:0x21 * 4 + 2
    sti
    ret

/* As DOS starts a .COM: CS = DS = ES = SS = the program's segment,
   IP = 100h, SP = FFFEh with a zero word there (so that a near return ends
   the program through the prefix's int 20h), the direction flag clear. */
program_start:
    mov $ProgramSegment, %ax
    cli
    mov %ax, %ss
    xor %sp, %sp
    xor %bx, %bx
    push %bx
    sti
    mov %ax, %ds
    mov %ax, %es
    push %ax
    mov $ComEntry, %bx
    push %bx
    xor %ax, %ax
    xor %bx, %bx
    xor %cx, %cx
    xor %dx, %dx
    xor %si, %si
    xor %di, %di
    xor %bp, %bp
    cld
    lret

/* From the program's stack to the loader's, with DS = ES = the loader's
   segment; AX is kept. Not a routine: its stack is left behind. */
    .macro on_loader_stack
    cli
    xor %bx, %bx
    mov %bx, %ss
    mov $LoaderStackTop, %sp
    sti
    mov %cs, %bx
    mov %bx, %ds
    mov %bx, %es
    cld
    .endm

/* The program has ended with exit status AL. */
program_ended:
    on_loader_stack
    mov %al, exit_status
    mov $exit_status_text, %si
    call report_text
    mov exit_status, %al
    xor %ah, %ah
    call report_decimal
    call report_line_end
    jmp run_end

/* The program asked for what the loader does not provide (dos_calls.S has
   the reason's words): the reason goes to the screen too, and the end
   value is the loader's own. */
    .equ NotProvidedValue, 0x7F
program_stopped_begin:
    movb $NotProvidedValue, exit_status
    movb $1, report_on_screen
    mov $stopped_text, %si
    jmp report_text

/* The end: the screen stays as the program left it until a key is pressed
   (keys typed during the run do not count), then the value goes to port
   F4h and the PC halts. */
run_end:
1:  mov $0x01, %ah
    int $0x16
    jz 2f
    xor %ah, %ah
    int $0x16
    jmp 1b
2:  xor %ah, %ah
    int $0x16
    mov exit_status, %al
    out %al, $0xF4
    jmp machine_halt

    .data
exit_status: .byte 0
loaded_text: .asciz "boot: loaded "
loaded_at_text: .asciz " bytes at 1000:0100\r\n"
exit_status_text: .asciz "boot: exit status "
stopped_text: .asciz "boot: stopped: "
