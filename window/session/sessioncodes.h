// The codes the book-session views share: the session's command codes (which the menus' items
// carry and the session, tree and text windows handle), the expansion kinds of a topic's child
// nodes (the same numbers as the commands that show them), and the notification a closing tree
// window sends.
#pragma once
#include <cstdint>

// What a session tree window sends before it closes (its session saves the main tree's place).
constexpr uint32_t WDE_CLOSINGWINDOW = 0x8401;

// Commands of the book views.
constexpr uint32_t WDE_NEWBOOK = 65539;
constexpr uint32_t WDE_OPENBOOK = 65540;
constexpr uint32_t WDE_SESSIONFONT = 65542;
constexpr uint32_t WDE_SHOWDISCARDS = 65543;
constexpr uint32_t WDE_SEARCHBOOK = 65544;
constexpr uint32_t WDE_COMPILE = 65546;
constexpr uint32_t WDE_DECOMPILE = 65547;
constexpr uint32_t WDE_RUNMODULE = 65548;
constexpr uint32_t WDE_DEBUGSWITCH = 65549;
constexpr uint32_t WDE_IGNOREEVENTS = 65550;
constexpr uint32_t WDE_OPENTOPICWINDOW = 65537;
constexpr uint32_t WDE_ADDALIAS = 65559;
constexpr uint32_t WDE_ADDALIASTEXT = 65560;
constexpr uint32_t WDE_ADDCHILD = 65561;
constexpr uint32_t WDE_EDITBODY = 65562;
constexpr uint32_t WDE_EDITNODE = 65564;
constexpr uint32_t WDE_PRINTBLOCK = 65567;
constexpr uint32_t WDE_PRINTBODY = 65568;
constexpr uint32_t WDE_UPDATEBODY = 65569;
constexpr uint32_t WDE_MAKENODE = 65570;
constexpr uint32_t WDE_MAKELINK = 65571;
constexpr uint32_t WDE_MAKEHILITE = 65572;
constexpr uint32_t WDE_DISCARDTOPIC = 65573;
constexpr uint32_t WDE_LINKNODE = 65575;
constexpr uint32_t WDE_CROSSNODE = 65576;
constexpr uint32_t WDE_DEEPCOPYNODE = 65577;
constexpr uint32_t WDE_SHALLOWCOPYNODE = 65578;

// What the session's tree windows tell it beside the tree's own notifications: files dropped
// from another program (the first data word is the drop handle) and a function key.
constexpr uint32_t WDE_NDROPFILES = 0x8002;
constexpr uint32_t WDE_NFUNKEY = 0x8433;

// Expansion kinds: the relation a topic's child nodes show.
constexpr uint32_t kExpandUpLinks = 65553;
constexpr uint32_t kExpandDownLinks = 65554;
constexpr uint32_t kExpandIndexLinks = 65555;
constexpr uint32_t kExpandChildren = 65556;
constexpr uint32_t kExpandParents = 65557;
constexpr uint32_t kExpandSearch = 65558;
