/* Silence on a Sound Blaster 16, if the PC has one at 220h: a buffer of
   silent samples that DMA channel 1 hands the card over and over (auto-
   initialise), from before the program starts until the PC is switched
   off. QEMU records its sound only while some device plays, so without
   this its recording of the speaker loses every rest and every gap
   between notes. The card's interrupt stays masked, as the firmware
   leaves it, and is not needed: an auto-initialised transfer goes on. */

    .equ DspReset, 0x226
    .equ DspRead, 0x22A
    .equ DspWrite, 0x22C                /* bit 7 of a read: busy */
    .equ DspReadStatus, 0x22E           /* bit 7: a byte to read */
    .equ DspReady, 0xAA
    .equ SilenceBytes, 512
    .equ SilenceRate, 22050

    .text
silence_start:
    call dsp_reset
    jne 1f
    call dma_silence_setup
    mov $dsp_silence_commands, %si
    mov $DspSilenceCommandCount, %cx
2:  lodsb
    call dsp_write
    loop 2b
1:  ret

/* The card's reset; ZF set when a card answered it. */
dsp_reset:
    mov $DspReset, %dx
    mov $1, %al
    out %al, %dx
    mov $DspReadStatus, %dx
    mov $8, %cx                         /* the reset's 3 us, a port read at a time */
1:  in %dx, %al
    loop 1b
    mov $DspReset, %dx
    xor %al, %al
    out %al, %dx
    mov $DspReadStatus, %dx
    mov $0xFFFF, %cx
2:  in %dx, %al
    test $0x80, %al
    loopz 2b
    mov $DspRead, %dx
    in %dx, %al
    cmp $DspReady, %al
    ret

/* AL to the card once it can take it. */
dsp_write:
    push %cx
    push %ax
    mov $DspWrite, %dx
    mov $0xFFFF, %cx
1:  in %dx, %al
    test $0x80, %al
    loopnz 1b
    pop %ax
    out %al, %dx
    pop %cx
    ret

/* Channel 1 of the first DMA controller: single transfers of the silence
   buffer, memory to the card, starting again at its end. */
    .equ DmaMask, 0x0A
    .equ DmaMode, 0x0B
    .equ DmaFlipFlopClear, 0x0C
    .equ DmaChannel1Address, 0x02
    .equ DmaChannel1Count, 0x03
    .equ DmaChannel1Page, 0x83
    .equ DmaMaskOn, 0x04
    .equ DmaSingle, 0x40
    .equ DmaAutoInitialise, 0x10
    .equ DmaMemoryToDevice, 0x08
    .equ DmaChannel1, 0x01
dma_silence_setup:
    mov $DmaMaskOn | DmaChannel1, %al
    out %al, $DmaMask
    out %al, $DmaFlipFlopClear          /* any value */
    mov $DmaSingle | DmaAutoInitialise | DmaMemoryToDevice | DmaChannel1, %al
    out %al, $DmaMode
    mov $LoaderBase + silence_buffer, %ax   /* below 10000h: page 0 */
    out %al, $DmaChannel1Address
    mov %ah, %al
    out %al, $DmaChannel1Address
    xor %al, %al
    out %al, $DmaChannel1Page
    mov $SilenceBytes - 1, %ax
    out %al, $DmaChannel1Count
    mov %ah, %al
    out %al, $DmaChannel1Count
    mov $DmaChannel1, %al
    out %al, $DmaMask
    ret

    .data
/* Speaker on; the output rate; 8-bit auto-initialised output, mono
   unsigned samples, a block of the whole buffer. */
dsp_silence_commands:
    .byte 0xD1
    .byte 0x41, SilenceRate >> 8, SilenceRate & 0xFF
    .byte 0xC6, 0x00, (SilenceBytes - 1) & 0xFF, (SilenceBytes - 1) >> 8
    .equ DspSilenceCommandCount, . - dsp_silence_commands
silence_buffer:
    .fill SilenceBytes, 1, 0x80         /* the middle of unsigned 8-bit samples */
