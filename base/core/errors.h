// The base library's error numbers: every code that an object of the library keeps in its error
// field (CAtom::Error()), one line each, grouped by the classes that set them. Scripts, logs and
// the other libraries see these numbers, so they never change, and no number means two things:
// where two classes report the same condition they share one name. The rule for when a code is
// set and cleared stands in base/core/atom.h. The language library's numbers close the table
// for the same reason.
//
// Not here: the W3C DOMException codes (1-17, base/dom/domrules.h), which live in a document's
// exception record rather than in an error field, and the operating system's own numbers.
#pragma once
#include <cstdint>

// ---- The root object ----
constexpr uint32_t errNotSupported = 2003;  // an operation that the class does not support

// ---- Files, streams and the system log ----
constexpr uint32_t errEndOfFile = 1999;   // a read found no more bytes
constexpr uint32_t errNoFileName = 2004;  // Save, Load or a stream made without a file name
// The file did not exist when its name was resolved; a stream made over no file or block.
constexpr uint32_t errFileNotFound = 2005;
constexpr uint32_t errFileCreate = 2019;  // the file could not be made or emptied
constexpr uint32_t errFileOpen = 2020;    // the system refused to open the file
// No open file or block to work on: a stream without its file or block, a log that has opened
// nothing yet (its code from construction).
constexpr uint32_t errNotOpen = 2021;
constexpr uint32_t errFileStdOutInput = 2022;   // standard output opened for input
constexpr uint32_t errFileNotForOutput = 2023;  // a write or an output open that the file refuses
constexpr uint32_t errFileClose = 2024;         // the system refused to close the file
constexpr uint32_t errFileFlush = 2025;         // the system refused to flush the file
constexpr uint32_t errFileUnlock = 2027;        // a byte range that could not be unlocked
constexpr uint32_t errFileWhere = 2028;         // the position could not be had or set
constexpr uint32_t errFileWrite = 2029;         // also when only part of the bytes was written
constexpr uint32_t errFileRead = 2030;          // the system refused the read
constexpr uint32_t errFileShortRead = 2031;     // fewer bytes than the whole count asked for
constexpr uint32_t errFileDelete = 2032;        // the file could not be deleted
constexpr uint32_t errFileRename = 2033;        // also when the new name exists already
constexpr uint32_t errFileTooLarge = 2036;      // a size or position beyond 32 bits

// ---- Lists, records, blocks and the cipher ----
// The end of a file reached inside a stored list or tree, before all its items were read.
constexpr uint32_t errEndOfList = 2002;
// A text or a change that would make a record text longer than maxSizeRecord.
constexpr uint32_t errRecordTooLong = 2040;
// A field value of maxSizeField characters or more.
constexpr uint32_t errFieldTooLong = 2041;
// A value that the record's quoting cannot carry: stored as it is it would not read back as
// one field with the same text (a delimiter outside quotes, or a quote left open before
// other fields).
constexpr uint32_t errFieldQuoting = 2042;
// A field number beyond the record's fields, or a field name the template lacks or already has.
constexpr uint32_t errNoField = 2043;
constexpr uint32_t errLineCut = 2044;   // a line longer than the caller's buffer was cut to fit it
constexpr uint32_t errNoMemory = 2045;  // the memory for a block could not be had
// A template or text holding a CR or LF, which the line forms of a file cannot carry: read back,
// it would come apart into several lines.
constexpr uint32_t errRecordLineEnd = 2046;
// The key is empty or longer than the cipher allows, or the object holds no key.
constexpr uint32_t errBlowfishKey = 2048;
// The buffer's length is not a whole number of 8-byte blocks.
constexpr uint32_t errBlowfishSize = 2049;

// ---- Trees and maps ----
// A render style or an image index outside its field of the state word.
constexpr uint32_t errTreeState = 2060;
// A node text that a stored form could not give back as it is: a line end in it, too long a
// line, or in the tag form a leading "/" or blanks at either end (the reader trims them).
constexpr uint32_t errTreeText = 2061;
// A stored tree holding a child of another class than a tree node.
constexpr uint32_t errTreeForm = 2062;
// An entry that the map's file could not give back: a line end in it, or a line longer than
// the file reader hands over whole.
constexpr uint32_t errMapEntry = 2063;
// A stored type code that makes no item: the factory does not know it, or makes an object that
// cannot stand in a list. The file is damaged or not a stored list.
constexpr uint32_t errStoredType = 2070;

// ---- Chunk files and INI lists ----
// The file does not start with "RIFF", or its form differs from the container's.
constexpr uint32_t errRiffForm = 2035;
// A name, value or built line that no line of the list can hold: 1024 bytes or more, or a
// CR or LF that would split it into several lines when the list is saved. Read it with
// CAtom::Error(): an INI list's own Error() answers the load result.
constexpr uint32_t errIniText = 2080;
// A chunk whose size field differs from the data it holds (made with a size and never given
// its data): written, the file would not read back.
constexpr uint32_t errChunkData = 2081;
// SetChunkData without a chunk at the cursor (an empty container).
constexpr uint32_t errNoChunk = 2082;

// ---- Dates and times ----
// A date or time text that cannot be read, or a date layout that does not exist.
constexpr uint32_t errDateText = 2090;
// A date or time value that the object cannot hold: a day number outside 1 to 2^32 - 1, or
// seconds outside the signed 32-bit range.
constexpr uint32_t errDateRange = 2091;

// ---- Threads ----
// A start refused because the thread is running or ending (another start came first).
constexpr uint32_t errThreadStarted = 2100;

// ---- Network communication: outcomes in a CCommResult ----
constexpr uint32_t errCommPending = 2200;  // set when a result is made or an operation starts
constexpr uint32_t errCommUnknownCommand = 2201;  // a command code the session does not know
constexpr uint32_t errCommConnect = 2204;         // the connection could not be made
constexpr uint32_t errCommNoSession = 2205;       // no running session with that id
constexpr uint32_t errCommOpenSession = 2206;     // the session could not be made or connected
// The message could not be sent, or would not go out as the protocol says (a header line too
// long or holding a line end, an unknown message type).
constexpr uint32_t errCommSend = 2207;
constexpr uint32_t errCommReceive = 2208;  // no header block, or the body failed
constexpr uint32_t errCommAborted = 2209;  // the connection was aborted during a read
// An invalid first line, a header line too long or too many of them, or a body over the limit.
constexpr uint32_t errCommInvalid = 2210;
constexpr uint32_t errCommNoConnection = 2211;  // SM or RM on a session without a connection
constexpr uint32_t errCommListen = 2212;        // the listening port could not be had
constexpr uint32_t errCommTimeOut = 2213;       // the session did not hand the result back in time
// ---- The HTTP reader (base/comm/httpreader.h) ----
// Not an "http://" URL: another scheme, no host, a port out of range, or a path holding a blank
// or a control byte.
constexpr uint32_t errHttpUrl = 2220;
constexpr uint32_t errHttpHeader = 2221;    // the extra header holds a line end inside it
constexpr uint32_t errHttpStatus = 2222;    // the reply's status is not 2xx
constexpr uint32_t errHttpTooLarge = 2223;  // the reply's body is over the reader's limit
constexpr uint32_t errHttpTimeOut = 2224;   // the connection stayed silent for the whole wait
// A reply that is not HTTP: no status line, a head over its limit or holding a NUL or a CR that
// does not end its line, a damaged length or chunk, or a body that ended before its announced
// length.
constexpr uint32_t errHttpReply = 2225;
// ---- URLs ----
// A text that does not parse as a URL: no "/" after the host, a host of 512 characters or
// more, a text of 1024 or more, or an empty path.
constexpr uint32_t errUrl = 2013;

// ---- The serial port ----
// No device path is configured for the port's name (platform/os/serial.h).
constexpr uint32_t errSerialNoDevice = 2240;
// The device could not be opened: missing, held by another handle, or not a terminal.
constexpr uint32_t errSerialOpen = 2241;
constexpr uint32_t errSerialNoPort = 2242;  // the object holds no open port
// The device refused the line settings (or did not take all of them) or the time-outs.
constexpr uint32_t errSerialSettings = 2243;
constexpr uint32_t errSerialTimeout = 2244;  // the time-out passed before the byte moved
constexpr uint32_t errSerialIO = 2245;       // the device refused a read or a write

// ---- The book store ----
constexpr uint32_t errBookVersion = 2302;  // the book file's version does not begin with "3.0"
// The book file could not be opened or made: missing, not a book file, existing when it was to
// be made, or its header lock not had.
constexpr uint32_t errBookOpen = 2303;
constexpr uint32_t errBookRename = 2304;    // the old name could not be removed (RenameNode)
constexpr uint32_t errBookKeyEmpty = 2306;  // an empty key or name (also one cut to nothing)
constexpr uint32_t errBookKeyLong = 2307;   // a key or name too long for the book's key size
constexpr uint32_t errBookKeyIndex = 2308;  // the key index failed while a key was entered
constexpr uint32_t errBookLocation = 2311;  // a node or part location outside the book file
// A header record that does not fit the header area at the start of the book file.
constexpr uint32_t errBookHeaderFull = 2312;
// Hash sizes that no table can have: a key size below 2 or of 1008 and more, no slots, a bucket
// of more than 65,535 bytes, or no buckets to make.
constexpr uint32_t errHashSizes = 2313;
// A hash or reference file whose stored sizes or bucket links are not those of such a file
// (sizes of 0, home buckets beyond the end of the file, a link that loops).
constexpr uint32_t errHashDamaged = 2314;
// A part over 16,777,215 bytes, the most a descriptor entry can reserve; or a part (a part
// file) that the book server will not send, its reply being larger than a client reads.
constexpr uint32_t errBookPartSize = 2321;
// A part file name the book store refuses (base/book/partname.h): one that would leave the
// book's folder (a separator or ".."), a file kept beside books (the book itself and its journal;
// for a write also any book, a journal, preferences or a log, a file being made, or a new name
// such files would take), a name too long to write, a symbolic link that leads out of the
// folder, or a file that is no plain file (one of one name, for the book server).
constexpr uint32_t errBookPartName = 2322;
// The name already names another node (MakeBookKey, RenameNode), or names another node than
// the one given (DeleteBookKey).
constexpr uint32_t errBookNameTaken = 2323;
constexpr uint32_t errBookNoName = 2324;  // RenameNode of a name that names no node
// A region lock of the book file held by another book object or process could not be had.
constexpr uint32_t errBookLocked = 2325;
// A run of writes (BeginWrites) one of whose writes failed, or that was ended without keeping
// its writes: none of them stays.
constexpr uint32_t errBookWritesDropped = 2326;
// A book file reached by more than one name (a hard link), or no longer by the name it was opened
// by (moved while open): a writer reaching it by another name would keep its journal beside
// that name, where no other writer looks. Such a book is not opened, and no run of it begins.
constexpr uint32_t errBookLinked = 2327;
// A manifest without its section "Manifest": it has no fields to set and cannot be written.
constexpr uint32_t errManifestNoSection = 2380;
// ---- Find lists ----
constexpr uint32_t errFindManifest = 2603;  // a hit's manifest could not be read (GetNames)

// ---- Full-text search ----
// A query with something else where a word, a phrase or "(" must stand, or whose words, phrases
// and operators do not pair up (an unclosed quote, an empty phrase, an operator short of an
// operand, operands left over). A missing ")" is
// errEvalNoClose and parentheses nested too deep errEvalNesting, as in string expressions.
constexpr uint32_t errSearchOperand = 37;

// ---- Remote books and files (2400 to 2499: a find list stops at these) ----
constexpr uint32_t errRemoteSession = 2402;  // the transfer's session could not be opened
// A request went out and no reply came back, or one with a status other than 200.
constexpr uint32_t errRemoteReceive = 2404;
constexpr uint32_t errRemoteStatus = 2405;  // a book request answered with a status other than 200
// A reply that cannot be read as the request's answer: a body missing, shorter than its
// announced length or of another kind, or a length not announced; a book reply that is not the
// request's element, or a node list that is not well-formed.
constexpr uint32_t errRemoteReply = 2406;
constexpr uint32_t errRemoteNoSearch = 2407;  // the book server does not allow remote searches
constexpr uint32_t errRemoteTooLarge = 2408;  // a download grew past its size bound
constexpr uint32_t errRemoteTimeOut = 2409;   // a download took longer than its time bound
// A remote file's copy opened again before it was closed, or a named file sent or received
// while the copy is open; a remote book opened again before it was closed.
constexpr uint32_t errRemoteOpened = 2410;
// A part that does not travel as lines: a part reply naming a type that is not a string list,
// a part, manifest or content to send that is not one, or a part read as lines that is not one
// (CLocalBook::ReadPartLines).
constexpr uint32_t errRemotePartType = 2411;
// An operation, or the watchdog's touch, on a remote book that is not open.
constexpr uint32_t errRemoteClosed = 2412;
// A request line that would not reach the server as one line of the wire: longer than a line
// of the block reader (1,022 bytes) once escaped, or holding a line end or a NUL.
constexpr uint32_t errRemoteRequest = 2413;
// The book server refused an operation on a node that the session's keys may not read (a part
// read) or edit (a part write, a key made or deleted, a rename).
constexpr uint32_t errRemoteNoRight = 2414;

// ---- String expressions ----
// Syntax codes, raised by the tokenizer and the parser and answered by Evaluate as its result
// text. The full-text search's query parser uses 32 for its own syntax errors as well.
constexpr uint32_t errEvalNoColon = 29;    // a conditional without ":" after its second operand
constexpr uint32_t errEvalCharacter = 30;  // a character that starts no token
constexpr uint32_t errEvalNoClose = 32;    // a "(" not closed by ")"
constexpr uint32_t errEvalArguments = 34;  // a call with the wrong number of arguments or no ")"
constexpr uint32_t errEvalNoValue = 40;    // GetValue refused a name
// Division or remainder by zero, or the smallest integer divided by -1.
constexpr uint32_t errEvalArithmetic = 2250;
// Variable substitution stopped: a value that refers to itself (directly or through other
// variables) nested too deep, or the text grew too long, or too many references were replaced
// (the bounds are in base/xtext/eval.h).
constexpr uint32_t errEvalResolveBound = 2251;
// Parentheses and calls nested too deep: refused before the stack runs out. Raised like the
// syntax codes; the full-text search's query parser uses it too.
constexpr uint32_t errEvalNesting = 2252;
// An operator or function that could not apply: too few operands, an operand of the wrong
// kind, or a "#" name that is unknown or not carried out.
constexpr uint32_t errEvalOperand = 2253;

// ---- Text-file readers ----
constexpr uint32_t errReaderNotOpen = 2270;  // a reader's file was not open when it read
// The XML reader met text that is not markup it can cut into pieces; it logged why.
constexpr uint32_t errXMLRead = 2271;

// ---- Documents and events ----
// A parse error is expat's code plus this base, so it lies between 100 and 199.
constexpr uint32_t kParseErrorBase = 100;
constexpr uint32_t errDocEmpty = 2700;    // nothing to load: a block without memory, an empty list
constexpr uint32_t errDocTooDeep = 2701;  // elements nested deeper than the loader's stack
constexpr uint32_t errDocRefused = 2702;  // a parsed node that the document refused unexplained
constexpr uint32_t errEventType = 2703;   // an event initialised without a type
constexpr uint32_t errDocNotText = 2704;  // a list to load holding an item that is no line

// ---- XPath ----
// Thrown as uint32_t inside the engine and kept as the evaluator's error. 2803-2805 and 2810
// are not used.
// Evaluation:
constexpr uint32_t XPE_STACKEMPTY = 2800;   // the value stack held no operand where one was needed
constexpr uint32_t XPE_NOCONTEXT = 2801;    // context node empty or neither document nor element;
                                            // string value of an empty node handle
constexpr uint32_t XPE_NOTNODESET = 2802;   // a node set was required and another type was found
constexpr uint32_t XPE_BADCODE = 2806;      // a code that may not stand at that place
constexpr uint32_t XPE_BADAXIS = 2807;      // unknown axis name
constexpr uint32_t XPE_OPERANDS = 2808;     // wrong number of operands or arguments
constexpr uint32_t XPE_PILITERAL = 2809;    // a literal given to a node test other than
                                            // processing-instruction
constexpr uint32_t XPE_RESULTS = 2811;      // the evaluation did not leave exactly one value
constexpr uint32_t XPE_BADFUNCTION = 2812;  // unknown function name
constexpr uint32_t XPE_TYPES = 2813;        // operand types that the operator does not compare
constexpr uint32_t XPE_NONODE = 2814;       // SelectSingleNode: the node set is empty
constexpr uint32_t XPE_NOCONTEXTITEM = 2815;  // a function needs the context item; there is none
// A regular expression ran past the bounds set for matching document text (~, !~, match).
constexpr uint32_t XPE_MATCHLIMIT = 2816;
constexpr uint32_t XPE_DIVZERO = 2817;  // division or remainder by zero
// These two are raised while evaluating, although their numbers lie among the syntax errors.
constexpr uint32_t XPE_NOVARIABLES = 2865;  // a variable referenced without a variable table
constexpr uint32_t XPE_UNSUPPORTED = 2866;  // id and namespace-uri, which are not provided
// Syntax, raised by the parser:
constexpr uint32_t XPE_BADENTITY = 2850;   // unknown entity name after "&" (also &#0;)
constexpr uint32_t XPE_OPENENTITY = 2851;  // "&" without a closing ";"
constexpr uint32_t XPE_NOAXISSEP = 2852;   // axis name not followed by "::" (child: :x)
constexpr uint32_t XPE_NONODETEST = 2853;  // a step without a node test
// Function name or node type not followed by "(". No expression reaches it: the tokenizer
// makes those tokens only when a "(" follows.
constexpr uint32_t XPE_NOLPAREN = 2854;
constexpr uint32_t XPE_NORPAREN = 2855;     // missing ")"
constexpr uint32_t XPE_NODETYPEARG = 2856;  // an argument to a node type other than
                                            // processing-instruction
constexpr uint32_t XPE_NORBOX = 2857;       // missing "]" after a predicate
constexpr uint32_t XPE_NOVARNAME = 2858;    // "$" without a name
constexpr uint32_t XPE_PIARG = 2859;        // processing-instruction's argument is no literal
constexpr uint32_t XPE_OPENEND = 2860;      // "/" at the end of a path; literal without its
                                            // closing quote
constexpr uint32_t XPE_BANG = 2861;         // "!" not followed by "=" or "~"
constexpr uint32_t XPE_BADCHAR = 2862;      // a character that begins no token
constexpr uint32_t XPE_COLONS = 2863;       // a second ":" in a name
// A prefix name test not followed by ":" and "*". No expression reaches it: the tokenizer makes
// a prefix only when ":" and "*" follow.
constexpr uint32_t XPE_NOSTAR = 2864;
// The expression is beyond the engine's limits: sizeString bytes or more of text, or a code
// that would break the XPath code's guarantees (base/dom/xpathcode.h).
constexpr uint32_t XPE_TOOLONG = 2867;

// ---- The language library: compiled module files (language/compiler/modfile.h) ----
constexpr uint32_t errModName = 2930;  // the NAME chunk is missing or damaged
// An import, export, procedure or debug table is damaged: a count, a record, a name or a size.
constexpr uint32_t errModTable = 2931;
// A code chunk is damaged: its size, an unknown instruction, an inline text or literal running
// past the code, a jump target, or a cell, import or procedure index out of range.
constexpr uint32_t errModCode = 2932;

// ---- The language library: COM automation objects (language/runtime/comobject.h) ----
constexpr uint32_t errComNoName = 2980;     // an object created without a name
constexpr uint32_t errComInterface = 2981;  // no automation interface (none on this platform)
constexpr uint32_t errComCreate = 2982;     // the object of that name could not be created
constexpr uint32_t errComCall = 2986;       // a member call failed; the object is unusable

// ---- The language library: class tables (language/compiler/classes.h) ----
// A class table is full: 512 classes, or 128 methods of one class.
constexpr uint32_t errClassTable = 2933;
