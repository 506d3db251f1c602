/* The boot sector. The firmware loads it at linear 7C00h and jumps to it
   with the boot drive in DL. It reads the loader from the sectors behind it
   and the program into its segment, then starts the loader. */

    .section .boot, "ax"
    .globl boot
boot:
    jmp boot_start
    nop
    .ascii "PCDEMO  "                   /* where a disk's maker names itself */

boot_start:
    cli
    xor %ax, %ax
    mov %ax, %ss
    mov $LoaderStackTop, %sp
    sti
    ljmp $LoaderSegment, $boot_in_segment   /* whichever CS:IP the firmware chose */
boot_in_segment:
    mov %cs, %ax
    mov %ax, %ds
    cld
    mov %dl, boot_drive
    call disk_geometry_read
    mov $LoaderSegment + 0x20, %ax      /* the sector after this one */
    mov %ax, %es
    mov $1, %si
    mov $LoaderSectors, %cx
    call sectors_read
    mov $ProgramSegment, %ax
    mov %ax, %es
    mov $ProgramFirstSector, %si
    mov $ProgramSectors, %cx
    call sectors_read
    jmp loader_start

/* The drive's sectors a track and heads, from the firmware (int 13h
   function 08h); a 1.44 MB floppy's 18 and 2 if it cannot tell. */
disk_geometry_read:
    push %es
    mov $0x08, %ah
    mov boot_drive, %dl
    int $0x13
    pop %es
    jc 1f
    and $0x3F, %cl
    jz 1f
    xor %ch, %ch
    mov %cx, sectors_per_track
    mov %dh, %dl
    xor %dh, %dh
    inc %dx
    mov %dx, heads
1:  ret

/* CX sectors from sector SI (counted from 0) on, one a call, to ES:0000,
   ES:0000 + 512 and so on; ES ends past the last. */
sectors_read:
    call sector_read
    mov %es, %ax
    add $0x20, %ax
    mov %ax, %es
    inc %si
    loop sectors_read
    ret

/* Sector SI to ES:0000, three tries with a reset of the drive between;
   after the third the PC stops with a message on the screen. */
sector_read:
    push %cx
    mov $3, %di
1:  mov %si, %ax
    xor %dx, %dx
    divw sectors_per_track
    mov %dl, %cl
    inc %cl                             /* sectors count from 1 */
    xor %dx, %dx
    divw heads
    mov %al, %ch                        /* cylinder: below 256 on a 1.44 MB disk */
    mov %dl, %dh
    mov boot_drive, %dl
    xor %bx, %bx
    mov $0x0201, %ax
    int $0x13
    jnc 2f
    xor %ah, %ah
    mov boot_drive, %dl
    int $0x13
    dec %di
    jnz 1b
    mov $unreadable_text, %si
    call screen_text
    jmp machine_halt
2:  pop %cx
    ret

/* The zero-ended text at DS:SI on the screen, through the firmware. */
screen_text:
    lodsb
    test %al, %al
    jz 1f
    mov $0x0E, %ah
    mov $0x0007, %bx
    int $0x10
    jmp screen_text
1:  ret

/* The end of every road: interrupts off and the processor halted. */
machine_halt:
    cli
    hlt
    jmp machine_halt

boot_drive: .byte 0
sectors_per_track: .word 18
heads: .word 2
unreadable_text: .asciz "boot: the disk cannot be read\r\n"

    .org 510
    .word 0xAA55                        /* the firmware boots only a sector that ends so */
