// The embedded program and the two words that locate it.
// The program tool rewrites both words when it links another program in.

        .data
        .balign 4
        .globl  _ProgramLocation
_ProgramLocation:
        .ascii  "KALVOLOC"              // tag the program tool searches for
        .rva    ProgramSectionStart     // offset of the block from the module base
        .long   ProgramSectionEnd - ProgramSectionStart   // size of the block in bytes

        .section .kalprg,"dr"
        .balign 16
ProgramSectionStart:
        .incbin EXAMPLE_BLOCK
ProgramSectionEnd:
