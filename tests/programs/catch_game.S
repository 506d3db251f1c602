/* CATCH: a text-mode game in the manner of the 512-byte games written for
   the IBM PC with a CGA, for the tests: it writes the screen straight into
   B800h, paces itself by the BIOS tick (int 1Ah 00h), takes each star's
   column from timer counter 0 (port 40h), looks for keys with int 16h 01h
   and beeps through timer counter 2 and port 61h. A star falls a row a
   tick from row 1 to the player's row, 23; the player, '@', moves with
   'a' and 'd' or the keypad's Left and Right. A star caught beeps high
   (1,193 Hz) and counts; a star missed beeps low (597 Hz). Esc ends the
   game with the catches as its exit status, the speaker off.
   Built with
     g++ -m32 -nostdlib -no-pie -x assembler-with-cpp catch_game.S \
         -Wl,--oformat=binary,-Ttext=0x100,-e,start,--build-id=none -o CATCH.COM */
    .code16
    .text
    .globl start
    .equ Columns, 80
    .equ PlayerRow, 23
    .equ Blank, 0x0720
    .equ TitleAttribute, 0x1F
    .equ PlayerCell, 0x0E40             /* '@', yellow */
    .equ StarCell, 0x0C2A               /* '*', light red */
    .equ HighDivisor, 1000
    .equ LowDivisor, 2000
    .equ BeepTicks, 2
start:
    mov $0xB800, %ax
    mov %ax, %es
    cld
    xor %di, %di                        /* the screen blanked */
    mov $Blank, %ax
    mov $Columns * 25, %cx
    rep stosw
    xor %di, %di                        /* the title row */
    mov $title, %si
    mov $TitleAttribute, %ah
1:  lodsb
    test %al, %al
    jz 2f
    stosw
    jmp 1b
2:  call new_star

frame:
    call wait_tick
    call sound_tick
    call draw_player
    mov $Blank, %dx                     /* the star one row down */
    call put_star
    incb star_row
    cmpb $PlayerRow, star_row
    jb 3f
    call star_lands
    jmp keys
3:  mov $StarCell, %dx
    call put_star

keys:
    mov $0x01, %ah
    int $0x16
    jz frame
    xor %ah, %ah
    int $0x16
    cmp $0x1B, %al                      /* Esc */
    je game_over
    cmp $'a', %al
    je left
    cmp $0x4B, %ah                      /* the keypad's Left */
    je left
    cmp $'d', %al
    je right
    cmp $0x4D, %ah
    je right
    jmp keys
left:
    cmpb $0, player
    je keys
    call erase_player
    decb player
    jmp keys
right:
    cmpb $Columns - 1, player
    je keys
    call erase_player
    incb player
    jmp keys

game_over:
    in $0x61, %al
    and $0xFC, %al
    out %al, $0x61
    mov score, %al
    mov $0x4C, %ah
    int $0x21

/* Until the BIOS's tick count (int 1Ah 00h, CX:DX) changes, halted
   between interrupts. */
wait_tick:
    xor %ah, %ah
    int $0x1A
    mov %dx, %bx
1:  hlt
    xor %ah, %ah
    int $0x1A
    cmp %bx, %dx
    je 1b
    ret

/* A star at the top row, in the column counter 0's count gives. */
new_star:
    xor %al, %al                        /* latch counter 0 */
    out %al, $0x43
    in $0x40, %al
    mov %al, %ah
    in $0x40, %al                       /* the high byte, unused */
    mov %ah, %al
    xor %ah, %ah
    mov $Columns, %bl
    div %bl
    mov %ah, star_column
    movb $1, star_row
    ret

/* DX into the star's cell: star_row, star_column. */
put_star:
    mov star_row, %al
    mov $Columns, %bl
    mul %bl
    add star_column, %al
    adc $0, %ah
    shl $1, %ax
    mov %ax, %di
    mov %dx, %es:(%di)
    ret

player_offset:
    mov player, %al
    xor %ah, %ah
    add $PlayerRow * Columns, %ax
    shl $1, %ax
    mov %ax, %di
    ret
draw_player:
    call player_offset
    movw $PlayerCell, %es:(%di)
    ret
erase_player:
    call player_offset
    movw $Blank, %es:(%di)
    ret

/* The star reaches the player's row: caught where the player is. */
star_lands:
    mov star_column, %al
    mov $LowDivisor, %bx
    cmp player, %al
    jne 1f
    incb score
    call show_score
    mov $HighDivisor, %bx
1:  call beep
    jmp new_star

/* The score's two digits at the title row's end. */
show_score:
    mov score, %al
    xor %ah, %ah
    mov $10, %bl
    div %bl
    add $'0', %al
    add $'0', %ah
    mov %ah, %dl
    mov $TitleAttribute, %ah
    mov %ax, %es:(Columns - 2) * 2
    mov %dl, %al
    mov %ax, %es:(Columns - 1) * 2
    ret

/* Counter 2 at BX, the speaker on for BeepTicks ticks. */
beep:
    mov $0xB6, %al
    out %al, $0x43
    mov %bl, %al
    out %al, $0x42
    mov %bh, %al
    out %al, $0x42
    in $0x61, %al
    or $0x03, %al
    out %al, $0x61
    movb $BeepTicks, sound_left
    ret
sound_tick:
    cmpb $0, sound_left
    je 1f
    decb sound_left
    jnz 1f
    in $0x61, %al
    and $0xFC, %al
    out %al, $0x61
1:  ret

title: .asciz " CATCH  a/d or Left/Right, Esc ends                                     score 00"
star_row: .byte 0
star_column: .byte 0
player: .byte 40
score: .byte 0
sound_left: .byte 0
