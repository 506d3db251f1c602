/* A .COM that checks what it finds at its start, as DOS leaves it and as
   the loader of platform/dos/boot must: it ends with exit status 0 when
   all is so, else with a bit set for each thing that is not:
      1  CS, DS, ES and SS are one segment
      2  SP is FFFEh, and the word there is 0
      4  the prefix holds int 20h at offset 0
      8  the prefix holds the segment past memory (int 12h's KB x 64) at 2
     16  the prefix holds an empty command tail at 80h: length 0, then CR
     32  IP was 100h
     64  int 21h answers: function 02h with AL = DL, 09h with AL = "$",
         40h with AX = CX and the carry flag clear
   On the way it writes "a", "b" and "cd". Built with
     g++ -m32 -nostdlib -no-pie -x assembler-with-cpp start_state.S \
         -Wl,--oformat=binary,-Ttext=0x100,-e,start,--build-id=none -o START.COM */
    .code16
    .text
    .globl start
start:
    call 1f                             /* the first instruction: pushes its own end */
1:  pop %ax
    cmp $1b, %ax
    je 2f
    orb $32, failures
2:  mov %cs, %ax
    mov %ds, %bx
    cmp %ax, %bx
    jne 3f
    mov %es, %bx
    cmp %ax, %bx
    jne 3f
    mov %ss, %bx
    cmp %ax, %bx
    je 4f
3:  orb $1, failures
4:  cmp $0xFFFE, %sp
    jne 5f
    cmpw $0, 0xFFFE
    je 6f
5:  orb $2, failures
6:  cmpw $0x20CD, 0x00
    je 7f
    orb $4, failures
7:  int $0x12
    mov $6, %cl
    shl %cl, %ax
    cmp 0x02, %ax
    je 8f
    orb $8, failures
8:  cmpw $0x0D00, 0x80
    je 9f
    orb $16, failures
9:  mov $'a', %dl
    mov $0x02, %ah
    int $0x21
    cmp $'a', %al
    jne 10f
    mov $text_b, %dx
    mov $0x09, %ah
    int $0x21
    cmp $'$', %al
    jne 10f
    mov $0x40, %ah
    mov $1, %bx
    mov $2, %cx
    mov $text_cd, %dx
    stc
    int $0x21
    jc 10f
    cmp $2, %ax
    je 11f
10: orb $64, failures
11: mov failures, %al
    mov $0x4C, %ah
    int $0x21

failures: .byte 0
text_b: .ascii "b$"
text_cd: .ascii "cd"
