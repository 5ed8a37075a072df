// Event codes and modifier bits of the window system.
//
// Codes below 0x10000 are fixed. From 0x10001 to 0x1006A lie the application commands of the
// command-name table (command.h); from wdNamedBase up lie named events, one code per interned
// name (CEvent). Scripts, logs and stored menus see these numbers: they never change.
#pragma once
#include <cstdint>

// Modifier bits of an event.
constexpr uint32_t WDK_LBUTTON = 0x0001;
constexpr uint32_t WDK_MBUTTON = 0x0002;
constexpr uint32_t WDK_RBUTTON = 0x0004;
constexpr uint32_t WDK_META = 0x0100;
constexpr uint32_t WDK_SHIFT = 0x0200;
constexpr uint32_t WDK_CAPS = 0x0400;  // set by key translation only
constexpr uint32_t WDK_ALT = 0x0800;   // set by key translation only
constexpr uint32_t WDK_CTRL = 0x1000;
// Reply flags, in the top byte of the modifiers: the handler's answer to the window system is
// in arg, or arg holds a reply text: the event's own copy (CEvent::SetReply), or one the handler
// allocated with new char[], which the request channel frees once it has sent it.
constexpr uint32_t WDK_REPLYVALUE = 0x40000000;
constexpr uint32_t WDK_REPLYTEXT = 0x80000000;

// Loop control and raw window messages.
constexpr uint32_t WDE_IDLE = 0x0000;
constexpr uint32_t WDE_MOVE = 0x0003;
constexpr uint32_t WDE_SIZE = 0x0005;
constexpr uint32_t WDE_PAINT = 0x000F;
// A menu of the window (a pulldown of its bar, or a popup) is about to open: entries that
// follow the window's state can be brought up to it first.
constexpr uint32_t WDE_INITMENUPOPUP = 0x0117;
constexpr uint32_t WDE_PENDING = 0x8100;
constexpr uint32_t WDE_CONSUMED = 0x8101;
constexpr uint32_t WDE_QUIT = 0x8102;

// Window, key and scroll events.
constexpr uint32_t WDE_OPEN = 0x8110;
constexpr uint32_t WDE_CLOSE = 0x8111;
constexpr uint32_t WDE_SUSPEND = 0x8112;
constexpr uint32_t WDE_RESUME = 0x8113;
constexpr uint32_t WDE_ACTIVATE = 0x8114;
constexpr uint32_t WDE_DEACTIVATE = 0x8115;
constexpr uint32_t WDE_DROPFILES = 0x8116;
constexpr uint32_t WDE_MAXIMIZE = 0x811A;
constexpr uint32_t WDE_MINIMIZE = 0x811B;
constexpr uint32_t WDE_RESTORE = 0x811C;
constexpr uint32_t WDE_KEYDOWN = 0x8120;
constexpr uint32_t WDE_KEYUP = 0x8121;
constexpr uint32_t WDE_VSCROLL = 0x8122;
constexpr uint32_t WDE_HSCROLL = 0x8123;

// Mouse and control events; where holds the mouse position in screen coordinates.
constexpr uint32_t WDE_MOUSEENTER = 0x8200;
constexpr uint32_t WDE_MOUSELEAVE = 0x8201;
constexpr uint32_t WDE_MOUSEMOVE = 0x8202;
constexpr uint32_t WDE_MOUSEWHEEL = 0x8203;
constexpr uint32_t WDE_LMBDOWN = 0x8204;
constexpr uint32_t WDE_RMBDOWN = 0x8205;
constexpr uint32_t WDE_MMBDOWN = 0x8206;
constexpr uint32_t WDE_LMBUP = 0x8207;
constexpr uint32_t WDE_RMBUP = 0x8208;
constexpr uint32_t WDE_MMBUP = 0x8209;
constexpr uint32_t WDE_LMBDBLCLK = 0x820A;
constexpr uint32_t WDE_RMBDBLCLK = 0x820B;
constexpr uint32_t WDE_CONTROL = 0x8210;
constexpr uint32_t WDE_CHILDCOLOR = 0x8211;

// Commands that windows handle themselves (the command-name table gives their names).
constexpr uint32_t WDE_ABOUT = 0x8220;
constexpr uint32_t WDE_FILENEW = 0x8221;
constexpr uint32_t WDE_FILEOPEN = 0x8222;
constexpr uint32_t WDE_FILECLOSE = 0x8223;
constexpr uint32_t WDE_FILESAVE = 0x8224;
constexpr uint32_t WDE_FILESAVEAS = 0x8225;
constexpr uint32_t WDE_PRINT = 0x8227;
constexpr uint32_t WDE_PRINTSETUP = 0x8228;
constexpr uint32_t WDE_PAGESETUP = 0x8229;
constexpr uint32_t WDE_EDITCLEAR = 0x8240;
constexpr uint32_t WDE_EDITUNDO = 0x8241;
constexpr uint32_t WDE_EDITREDO = 0x8242;
constexpr uint32_t WDE_EDITCUT = 0x8243;
constexpr uint32_t WDE_EDITCOPY = 0x8244;
constexpr uint32_t WDE_EDITPASTE = 0x8245;
constexpr uint32_t WDE_SELECTALL = 0x8247;
constexpr uint32_t WDE_FIND = 0x8248;
constexpr uint32_t WDE_REPLACE = 0x8249;
constexpr uint32_t WDE_AGAIN = 0x824A;
constexpr uint32_t WDE_MENU = 0x8105;
constexpr uint32_t WDE_ENDLMBDRAG = 0x8415;

// Command and function keys: key translation makes a command key WDE_CMDKEY and a function
// key WDE_FUNKEY, with the key's own code (below) in key.
constexpr uint32_t WDE_CMDKEY = 0x8250;
constexpr uint32_t WDE_BACKSPACE = 0x8251;
constexpr uint32_t WDE_TAB = 0x8252;
constexpr uint32_t WDE_CLEAR = 0x8253;
constexpr uint32_t WDE_RETURN = 0x8254;
constexpr uint32_t WDE_ESCAPE = 0x8255;
constexpr uint32_t WDE_END = 0x8256;
constexpr uint32_t WDE_HOME = 0x8257;
constexpr uint32_t WDE_PAGEUP = 0x8258;
constexpr uint32_t WDE_PAGEDOWN = 0x8259;
constexpr uint32_t WDE_LEFT = 0x825A;
constexpr uint32_t WDE_UP = 0x825B;
constexpr uint32_t WDE_RIGHT = 0x825C;
constexpr uint32_t WDE_DOWN = 0x825D;
constexpr uint32_t WDE_INSERT = 0x825E;
constexpr uint32_t WDE_DELETE = 0x825F;
constexpr uint32_t WDE_HELP = 0x8260;
constexpr uint32_t WDE_FUNKEY = 0x8270;
constexpr uint32_t WDE_F1 = 0x8271;  // F1 to F12 are 0x8271 to 0x827C, F13 to F24 follow
constexpr uint32_t WDE_F12 = 0x827C;
constexpr uint32_t WDE_F24 = 0x8288;

// Dialog buttons and notifications to an owner (item and arg: a CNotify from the child).
constexpr uint32_t WDE_OK = 0x8405;
constexpr uint32_t WDE_CANCEL = 0x8406;
constexpr uint32_t WDE_YES = 0x8407;
constexpr uint32_t WDE_NO = 0x8408;
constexpr uint32_t WDE_ABORT = 0x8409;
constexpr uint32_t WDE_RETRY = 0x840A;
constexpr uint32_t WDE_IGNORE = 0x840B;
constexpr uint32_t WDE_NKEYDOWN = 0x840C;
constexpr uint32_t WDE_NGETDISPINFO = 0x840D;
constexpr uint32_t WDE_NSELCHANGING = 0x8410;
constexpr uint32_t WDE_NSELCHANGED = 0x8411;
constexpr uint32_t WDE_NNODEEXPANDING = 0x8412;
constexpr uint32_t WDE_NNODEEXPANDED = 0x8413;
constexpr uint32_t WDE_NBEGINDRAG = 0x8414;
constexpr uint32_t WDE_NBEGINLABELEDIT = 0x8417;
constexpr uint32_t WDE_NENDLABELEDIT = 0x8418;
constexpr uint32_t WDE_NDELETENODE = 0x841A;
constexpr uint32_t WDE_NMOUSELEAVE = 0x841C;
constexpr uint32_t WDE_NMOUSEENTER = 0x841D;
constexpr uint32_t WDE_NMOUSEWHEEL = 0x841E;
constexpr uint32_t WDE_NMOUSEMOVE = 0x841F;
constexpr uint32_t WDE_NLMBDOWN = 0x8420;
constexpr uint32_t WDE_NLMBUP = 0x8421;
constexpr uint32_t WDE_NDBLCLK = 0x8422;
constexpr uint32_t WDE_NOUTOFMEMORY = 0x8424;
constexpr uint32_t WDE_NRMBDOWN = 0x8425;
constexpr uint32_t WDE_NRMBUP = 0x8426;
constexpr uint32_t WDE_NRETURN = 0x8427;
constexpr uint32_t WDE_NSETTOON = 0x842A;
constexpr uint32_t WDE_NSHOWTEXT = 0x842D;
constexpr uint32_t WDE_NDEACTIVATE = 0x8430;
constexpr uint32_t WDE_NCMDKEY = 0x8432;
constexpr uint32_t WDE_NACTIVATE = 0x8434;
// A book session announces itself to the application, and withdraws; arg: the session.
constexpr uint32_t WDE_REGISTERSESSION = 0x842E;
constexpr uint32_t WDE_UNREGISTERSESSION = 0x842F;

// Timer events; the timer is the sender.
constexpr uint32_t WDE_TOOLTIPTIMER = 0x9001;
constexpr uint32_t WDE_ANIMATION = 0x9002;
constexpr uint32_t WDE_DRAGSTART = 0x9064;
constexpr uint32_t WDE_DRAGGING = 0x9065;
// The integrated environment's quit timer.
constexpr uint32_t WDE_QUITTIMER = 0x9066;

// Script events: a receiver runs the script procedure bound to a code in this range.
constexpr uint32_t WDS_FIRST = 0x8501;
constexpr uint32_t WDS_LAST = 0x856B;
constexpr uint32_t WDS_CLOSE = 0x8501;
constexpr uint32_t WDS_DROPFILES = 0x8502;
constexpr uint32_t WDS_OK = 0x850A;
constexpr uint32_t WDS_CANCEL = 0x850B;
constexpr uint32_t WDS_YES = 0x850C;
constexpr uint32_t WDS_NO = 0x850D;
constexpr uint32_t WDS_ABORT = 0x850E;
constexpr uint32_t WDS_RETRY = 0x8514;
constexpr uint32_t WDS_IGNORE = 0x8515;
constexpr uint32_t WDS_KEYDOWN = 0x8516;
constexpr uint32_t WDS_MOUSELEAVE = 0x852C;
constexpr uint32_t WDS_MOUSEENTER = 0x8532;
constexpr uint32_t WDS_MOUSEWHEEL = 0x8533;
constexpr uint32_t WDS_MOUSEMOVE = 0x8534;
constexpr uint32_t WDS_LMBDOWN = 0x8535;
constexpr uint32_t WDS_LMBUP = 0x8536;
constexpr uint32_t WDS_LMBDBLCLK = 0x8537;
constexpr uint32_t WDS_RMBDOWN = 0x853E;
constexpr uint32_t WDS_RMBUP = 0x853F;
constexpr uint32_t WDS_PAINT = 0x8551;
constexpr uint32_t WDS_PAINTNODE = 0x8552;
constexpr uint32_t WDS_DEACTIVATE = 0x8564;
constexpr uint32_t WDS_COMMAND = 0x8565;
constexpr uint32_t WDS_CMDKEY = 0x8566;
constexpr uint32_t WDS_ACTIVATE = 0x8567;

// The first code above the fixed codes and the application commands; named events count up
// from here.
constexpr uint32_t wdCommandBase = 0x10000;
constexpr uint32_t wdNamedBase = 0x20000;

// Whether a receiver's script bindings take part for the code: the script events, the
// application commands and the named events.
constexpr bool IsScriptCode(uint32_t code) {
    return (code >= WDS_FIRST && code <= WDS_LAST) || code >= wdCommandBase;
}
