// The editor's command bytes. A host hands the editor typed text in which the bytes 0x80 to 0xD7
// are commands; key bindings, macros and scripts name them by the names of the key translator's
// table (graphics/keys.cpp), which spells the same codes. The values are stored in recorded
// macros and key files: they never change. Codes left out here are accepted and do nothing.
#pragma once
#include <cstdint>

constexpr uint8_t ED_EDITSTATE = 0x80;
constexpr uint8_t ED_CLEARMACROS = 0x81;
constexpr uint8_t ED_DEFINEMACRO = 0x82;
constexpr uint8_t ED_LOADMACROS = 0x83;
constexpr uint8_t ED_SAVEMACROS = 0x84;
constexpr uint8_t ED_EXECMACRO = 0x85;
constexpr uint8_t ED_TABALIGN = 0x86;
constexpr uint8_t ED_OVERWRITE = 0x87;
constexpr uint8_t ED_TOGGLELINE = 0x88;
constexpr uint8_t ED_TOGGLEWRAP = 0x89;
constexpr uint8_t ED_TOGGLEREPEAT = 0x8A;
constexpr uint8_t ED_PRINTLIST = 0x8B;
constexpr uint8_t ED_GOTOLINE = 0x8C;
constexpr uint8_t ED_GOTOCOLUMN = 0x8D;
constexpr uint8_t ED_TOPOFBUFFER = 0x8E;
constexpr uint8_t ED_BOTTOMOFBUFFER = 0x8F;
constexpr uint8_t ED_UPPAGE = 0x90;
constexpr uint8_t ED_DOWNPAGE = 0x91;
constexpr uint8_t ED_TOPOFPAGE = 0x92;
constexpr uint8_t ED_BOTTOMOFPAGE = 0x93;
constexpr uint8_t ED_UPLINE = 0x94;
constexpr uint8_t ED_DOWNLINE = 0x95;
constexpr uint8_t ED_SCROLLUP = 0x96;
constexpr uint8_t ED_SCROLLDOWN = 0x97;
constexpr uint8_t ED_FIRSTINLINE = 0x98;
constexpr uint8_t ED_LASTINLINE = 0x99;
constexpr uint8_t ED_LEFTTAB = 0x9A;
constexpr uint8_t ED_RIGHTTAB = 0x9B;
constexpr uint8_t ED_LEFTWORD = 0x9C;
constexpr uint8_t ED_RIGHTWORD = 0x9D;
constexpr uint8_t ED_LEFTCHAR = 0x9E;
constexpr uint8_t ED_RIGHTCHAR = 0x9F;
constexpr uint8_t ED_MARKBLOCKBEGIN = 0xA0;
constexpr uint8_t ED_MARKBLOCKEND = 0xA1;
constexpr uint8_t ED_JUMPBLOCKBEGIN = 0xA2;
constexpr uint8_t ED_JUMPBLOCKEND = 0xA3;
constexpr uint8_t ED_COPYBLOCK = 0xA4;
constexpr uint8_t ED_PASTEBLOCK = 0xA5;
constexpr uint8_t ED_DELETEBLOCK = 0xA6;
constexpr uint8_t ED_READBLOCK = 0xA7;
constexpr uint8_t ED_WRITEBLOCK = 0xA8;
constexpr uint8_t ED_PRINTBLOCK = 0xA9;
constexpr uint8_t ED_FINDSTRING = 0xAA;
constexpr uint8_t ED_REPLACESTRING = 0xAB;
constexpr uint8_t ED_REPEATFIND = 0xAC;
constexpr uint8_t ED_JOINLINES = 0xAD;
constexpr uint8_t ED_DELETELINE = 0xAE;
constexpr uint8_t ED_DELETERESTOFLINE = 0xAF;
constexpr uint8_t ED_DELETEWORD = 0xB0;
constexpr uint8_t ED_BACKSPACE = 0xB1;
constexpr uint8_t ED_DELETECHAR = 0xB2;
constexpr uint8_t ED_INSERTLINE = 0xB3;
constexpr uint8_t ED_SPLIT = 0xB4;
constexpr uint8_t ED_LEFTJUST = 0xB5;
constexpr uint8_t ED_CENTERJUST = 0xB6;
constexpr uint8_t ED_RIGHTJUST = 0xB7;
constexpr uint8_t ED_UNDODAMAGE = 0xB8;
constexpr uint8_t ED_UNDODELETE = 0xB9;
constexpr uint8_t ED_SAVELIST = 0xC2;
constexpr uint8_t ED_PUSHPOSITION = 0xC3;
constexpr uint8_t ED_POPPOSITION = 0xC4;
constexpr uint8_t ED_FIRSTWORD = 0xC5;
constexpr uint8_t ED_BACKSPACEJOIN = 0xC6;
constexpr uint8_t ED_DELETEANDJOIN = 0xC7;
constexpr uint8_t ED_DELETELEFTWORD = 0xC8;
constexpr uint8_t ED_LEFTCHARWRAP = 0xC9;
constexpr uint8_t ED_RIGHTCHARWRAP = 0xCA;
constexpr uint8_t ED_RECORDMACRO = 0xCB;
constexpr uint8_t ED_PLAYMACRO = 0xCC;
// The cursor move that follows marks: the block runs from its anchor to where the move ends.
constexpr uint8_t ED_MARKALONG = 0xCD;
constexpr uint8_t ED_MARKLEFTWORD = 0xD2;
constexpr uint8_t ED_MARKRIGHTWORD = 0xD3;
constexpr uint8_t ED_MARKLEFTCHAR = 0xD4;
constexpr uint8_t ED_MARKRIGHTCHAR = 0xD5;
constexpr uint8_t ED_SLIDEBLOCKLEFT = 0xD6;
constexpr uint8_t ED_SLIDEBLOCKRIGHT = 0xD7;
constexpr uint8_t ED_LASTCOMMAND = 0xD7;

// Text beyond ASCII: this byte followed by one whole UTF-8 character is typed as that
// character, so hosts, recordings and macros carry it through the command-byte stream.
constexpr uint8_t ED_UTF8 = 0xD8;
