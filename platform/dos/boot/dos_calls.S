/* As much of DOS as a program of the machine services uses: int 21h
   functions 02h (a character), 08h (a key, not echoed), 09h (a text up to
   "$"), 40h (a write to handle 1 or 2, standard output and standard error,
   both the console) and 4Ch (the end, with an exit status), and int 20h
   (the end, status 0).
   Each answers as DOS does and keeps every register it does not answer
   in. Any other function stops the run, saying which. */

    .text
dos_call:
    sti
    cmp $0x02, %ah
    je character_output
    cmp $0x08, %ah
    je key_input
    cmp $0x09, %ah
    je string_output
    cmp $0x40, %ah
    je handle_write
    cmp $0x4C, %ah
    je terminate
    jmp function_not_provided

/* DL to the console; AL = DL. */
character_output:
    mov %dl, %al
    call console_char
    iret

/* A key from the firmware (int 16h 00h) in AL; a key without a character
   gives 0, and its scan code at the next call, as DOS gives it. */
key_input:
    mov %cs:pending_scan_code, %al
    movb $0, %cs:pending_scan_code
    test %al, %al
    jnz 1f
    xor %ah, %ah
    int $0x16
    test %al, %al
    jnz 2f
    mov %ah, %cs:pending_scan_code
2:  mov $0x08, %ah
1:  iret

/* The text at DS:DX up to the first "$", which is not written; AL = "$". */
string_output:
    push %si
    mov %dx, %si
    cld
1:  lodsb
    cmp $'$', %al
    je 2f
    call console_char
    jmp 1b
2:  pop %si
    iret

/* CX bytes at DS:DX to handle BX; AX = CX and the carry flag clear. */
handle_write:
    cmp $1, %bx
    je 1f
    cmp $2, %bx
    jne handle_not_provided
1:  push %bp
    mov %sp, %bp
    push %si
    push %cx
    mov %dx, %si
    cld
    jcxz 3f
2:  lodsb
    call console_char
    loop 2b
3:  pop %cx
    pop %si
    mov %cx, %ax
    andw $0xFFFE, 6(%bp)                /* the carry flag in the flags the iret restores */
    pop %bp
    iret

terminate:
    jmp program_ended

/* Int 20h. */
program_end_call:
    xor %al, %al
    jmp program_ended

function_not_provided:
    mov %ah, %dl
    on_loader_stack
    call program_stopped_begin
    mov $function_text, %si
    call report_text
    mov %dl, %al
    call report_hex_byte
    mov $function_end_text, %si
    call report_text
    call report_line_end
    jmp run_end

handle_not_provided:
    mov %bx, %dx
    on_loader_stack
    call program_stopped_begin
    mov $handle_text, %si
    call report_text
    mov %dx, %ax
    call report_decimal
    mov $handle_end_text, %si
    call report_text
    call report_line_end
    jmp run_end

    .data
pending_scan_code: .byte 0
function_text: .asciz "int 21h function "
function_end_text: .asciz "h is not provided"
handle_text: .asciz "int 21h function 40h to handle "
handle_end_text: .asciz " is not provided (only 1, standard output, and 2, standard error)"
