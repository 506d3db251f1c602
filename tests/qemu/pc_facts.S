/* A .COM that asks a PC what everyday programs ask of it, and writes one
   character per question, "1" where the PC answers as the IBM PC/AT's
   firmware and hardware do, else "0", then CR LF, and ends with status 0:
      1  the mode at 40:49h is the one int 10h 0Fh reports
      2  the columns at 40:4Ah are the ones int 10h 0Fh reports
      3  the memory size at 40:13h is int 12h's
      4  int 10h 02h puts the cursor at 40:50h
      5  int 16h 01h with no key sets the zero flag
      6  three hlts with interrupts enabled see three ticks or more at 40:6Ch
      7  int 1Ah 00h reads the ticks at 40:6Ch
      8  timer counter 0, latched twice, has counted between
      9  timer counter 2, gated and latched twice, has counted between
     10  a handler of int 1Ch is called at the tick
     11  int 60h goes to the vector a program put at 0000:0180h
   Built with
     g++ -m32 -nostdlib -no-pie -x assembler-with-cpp pc_facts.S \
         -Wl,--oformat=binary,-Ttext=0x100,-e,start,--build-id=none -o PC_FACTS.COM */
    .code16
    .text
    .globl start
start:
    xor %ax, %ax
    mov %ax, %es                        /* ES: the vectors and the data area */
    sti

    mov $0x0F, %ah                      /* 1 */
    int $0x10
    cmp %es:0x449, %al
    call report
    mov $0x0F, %ah                      /* 2 */
    int $0x10
    cmp %es:0x44A, %ah
    call report
    int $0x12                           /* 3 */
    cmp %es:0x413, %ax
    call report
    mov $0x02, %ah                      /* 4 */
    xor %bh, %bh
    mov $0x050A, %dx
    int $0x10
    cmpw $0x050A, %es:0x450
    call report
    mov $0x01, %ah                      /* 5 */
    int $0x16
    call report

    mov %es:0x46C, %bx                  /* 6 */
    hlt
    hlt
    hlt
    mov %es:0x46C, %ax
    sub %bx, %ax
    call report_at_least_3

    xor %ah, %ah                        /* 7 */
    int $0x1A
    cmp %es:0x46C, %dx
    call report

    call read_counter0                  /* 8 */
    mov %ax, %bx
    call pause
    call read_counter0
    cmp %ax, %bx
    call report_differ

    in $0x61, %al                       /* 9: the gate open, the speaker silent */
    mov %al, saved_61
    or $0x01, %al
    and $0xFD, %al
    out %al, $0x61
    mov $0xB6, %al
    out %al, $0x43
    xor %al, %al
    out %al, $0x42
    out %al, $0x42
    call read_counter2
    mov %ax, %bx
    call pause
    call read_counter2
    cmp %ax, %bx
    call report_differ
    mov saved_61, %al
    out %al, $0x61

    cli                                 /* 10 */
    mov %es:0x70, %ax
    mov %ax, saved_1c
    mov %es:0x72, %ax
    mov %ax, saved_1c + 2
    movw $tick, %es:0x70
    mov %cs, %es:0x72
    sti
    hlt
    hlt
    cli
    mov saved_1c, %ax
    mov %ax, %es:0x70
    mov saved_1c + 2, %ax
    mov %ax, %es:0x72
    sti
    cmpb $0, ticks
    call report_differ

    movw $own_60, %es:0x180             /* 11 */
    mov %cs, %es:0x182
    xor %al, %al
    int $0x60
    cmp $0x5A, %al
    call report

    mov $0x02, %ah
    mov $0x0D, %dl
    int $0x21
    mov $0x0A, %dl
    int $0x21
    mov $0x4C00, %ax
    int $0x21

/* "1" when the zero flag is set, else "0". */
report:
    mov $'1', %dl
    je 1f
    mov $'0', %dl
1:  push %ax
    mov $0x02, %ah
    int $0x21
    pop %ax
    ret
report_differ:
    je 1f
    xor %dl, %dl                        /* sets the zero flag */
    jmp report
1:  or $1, %dl                          /* clears it */
    jmp report
report_at_least_3:
    cmp $3, %ax
    jb 1f
    xor %dl, %dl
1:  jmp report

read_counter0:
    xor %al, %al                        /* latch counter 0 */
    out %al, $0x43
    in $0x40, %al
    mov %al, %ah
    in $0x40, %al
    xchg %al, %ah
    ret
read_counter2:
    mov $0x80, %al                      /* latch counter 2 */
    out %al, $0x43
    in $0x42, %al
    mov %al, %ah
    in $0x42, %al
    xchg %al, %ah
    ret
pause:
    mov $200, %cx
1:  loop 1b
    ret

tick:
    incb %cs:ticks
    iret
own_60:
    mov $0x5A, %al
    iret

saved_61: .byte 0
ticks: .byte 0
saved_1c: .word 0, 0
