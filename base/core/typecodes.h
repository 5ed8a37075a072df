// Type codes of the base library's classes, and their names: one list gives both. Stored objects
// are tagged with the codes, so the numbers never change. Codes 101 to 122 coincide with the
// windowing library's own codes.
#pragma once
#include <array>
#include <cstdint>

// Each entry is the class name without its leading C and the class's code; the constant is
// i<Name>. Ordered by code.
// clang-format off
#define TL_TYPE_CODES(X)                                                                      \
    X(Args, 1) X(Atom, 2) X(Manifest, 3) X(Book, 4) X(BookInfo, 5) X(Block, 6) X(Blowfish, 7) \
    X(Session, 9) X(SessionDict, 10) X(Chunk, 12) X(CloseSession, 13) X(Comm, 14)             \
    X(CommCmmd, 15) X(CommResult, 16) X(Console, 19) X(CriticalSection, 20) X(Listen, 21)     \
    X(File, 22) X(FileList, 23) X(FindItem, 24) X(FindList, 25) X(Hash, 26) X(HshList, 27)    \
    X(IniList, 28) X(Item, 29) X(Process, 30) X(List, 31) X(Map, 33) X(Port, 35)              \
    X(Preferences, 36) X(PtrItem, 37) X(Record, 38) X(ReceiveMessage, 39) X(Ref, 40)          \
    X(Refs, 41) X(RifList, 42) X(SearchFile, 43) X(Semaphore, 44) X(SendMessage, 45)          \
    X(Zintra, 46) X(Socket, 47) X(StrItem, 48) X(StrList, 49) X(Thread, 51) X(Tree, 52)       \
    X(DOMException, 55) X(DOMImplementation, 56) X(domRelations, 57) X(domMethods, 58)        \
    X(idDict, 59) X(Node, 60) X(NodeList, 61) X(NamedNodeMap, 62) X(NamedNodeMapItem, 63)     \
    X(Element, 64) X(Attr, 65) X(CharacterData, 66) X(Text, 67) X(CDATASection, 68)           \
    X(EntityReference, 69) X(Entity, 70) X(ProcessingInstruction, 71) X(Comment, 72)          \
    X(Document, 73) X(DocumentType, 74) X(DocumentFragment, 75) X(Notation, 76)               \
    X(OpenConnect, 77) X(RegX, 78) X(LocalBook, 80) X(RemoteBook, 81) X(FileItem, 82)         \
    X(FileOps, 83) X(Search, 84) X(RemoteFile, 85) X(Point, 86) X(Url, 87) X(XPath, 88)       \
    X(XPathItem, 89) X(Date, 90) X(Time, 91) X(Var, 93) X(Vars, 94) X(Stem, 95) X(XText, 96)  \
    X(TXTType, 97) X(TXTFile, 98) X(XMLFile, 99) X(XMLTree, 100) X(Recall, 101)               \
    X(VolMap, 102) X(Lock, 104) X(RefsToken, 105) X(DOMEvent, 106) X(UIEvent, 107)            \
    X(MouseEvent, 108) X(KeyboardEvent, 109) X(TextEvent, 110) X(MutationEvent, 111)          \
    X(MutationNameEvent, 112) X(CustomEvent, 113) X(Namespace, 114) X(InputStream, 116)       \
    X(FileInputStream, 117) X(BlockInputStream, 118) X(OutputStream, 119)                     \
    X(FileOutputStream, 120) X(BlockOutputStream, 121) X(Eval, 122)
// clang-format on

#define TL_TYPE_CODE(Name, code) i##Name = code,
enum : int16_t {
    TL_TYPE_CODES(TL_TYPE_CODE)
    // Stored byte blocks of an older form carry 54; the factory reads them as blocks.
    iBlockAlias = 54,
    // Small internal classes share these codes.
    iInternal = 1000,
    iXPathStack = 1002,
    iSerial = 1010,
    // The template processor's push-pop variable keeps the internal code as its own.
    iPPVar = 1000,
};
#undef TL_TYPE_CODE

namespace typecodes {

// The codes up to kLastNamed are named by CAtom::GetTypeName: a class's name with its C, or for
// the codes without a class of this library the names the language bindings know them by.
constexpr int16_t kLastNamed = 52;

constexpr std::array<const char*, kLastNamed + 1> kNames = [] {
    std::array<const char*, kLastNamed + 1> names{};
    for (auto& name : names) name = "";
#define TL_TYPE_NAME(Name, code) \
    if (code <= kLastNamed) names[code] = "C" #Name;
    TL_TYPE_CODES(TL_TYPE_NAME)
#undef TL_TYPE_NAME
    names[8] = "boolean";
    names[11] = "chars";
    names[17] = "CConnection";
    names[18] = "CConnectionDict";
    names[32] = "long";
    names[34] = "COpenSession";
    names[50] = "CString";
    return names;
}();

}  // namespace typecodes
