// tamsel: the base library. Including this header gives its whole public interface: the root
// object and counted handles, containers, files and the smaller services (base/core), the DOM
// with XPath and events (base/dom), the preferences and the file services that read them
// (base/config), the network layer with URLs and the serial port (base/comm), the book store
// (base/book), and string expressions (base/xtext).
//
// The rules every class follows, stated once:
// - Objects derive from CAtom and are held through TPtr<T>; the last handle deletes the object.
// - Errors: an operation that can fail answers false and leaves a code in the object, which
//   Error() reads; it clears the code when it starts (base/core/atom.h). Every code is listed
//   once in base/core/errors.h. Nothing throws across this interface.
// - A precondition only a programmer can break is asserted; input from files, peers, scripts
//   and users never ends the process.
// - Texts returned as copies are std::string; a ...Ptr() getter shows the object's own text.
#pragma once

// ---- core: the object model ----
#include "base/core/assert.h"
#include "base/core/atom.h"
#include "base/core/badge.h"
#include "base/core/errors.h"
#include "base/core/factory.h"
#include "base/core/prefixb.h"
#include "base/core/ptr.h"
#include "base/core/scopeguard.h"
#include "base/core/typecodes.h"

// ---- core: containers ----
#include "base/core/block.h"
#include "base/core/hshlist.h"
#include "base/core/list.h"
#include "base/core/map.h"
#include "base/core/record.h"
#include "base/core/riff.h"
#include "base/core/shorttext.h"
#include "base/core/strlist.h"
#include "base/core/tree.h"
#include "base/core/var.h"

// ---- core: text, files and configuration ----
#include "base/core/args.h"
#include "base/core/console.h"
#include "base/core/file.h"
#include "base/core/inilist.h"
#include "base/core/paths.h"
#include "base/core/regx.h"
#include "base/core/stream.h"
#include "base/core/strings.h"
#include "base/core/syslog.h"

// ---- core: threads and smaller services ----
#include "base/core/blowfish.h"
#include "base/core/datetime.h"
#include "base/core/odbc.h"
#include "base/core/point.h"
#include "base/core/sync.h"
#include "base/core/thread.h"
#include "base/core/zintra.h"

// ---- core: listings, processes and volumes ----
#include "base/core/filelist.h"
#include "base/core/process.h"
#include "base/core/volmap.h"

// ---- dom: documents, nodes, XPath and events ----
#include "base/dom/attr.h"
#include "base/dom/chardata.h"
#include "base/dom/document.h"
#include "base/dom/domimpl.h"
#include "base/dom/domrules.h"
#include "base/dom/element.h"
#include "base/dom/events.h"
#include "base/dom/htmlclean.h"
#include "base/dom/namednodemap.h"
#include "base/dom/namespace.h"
#include "base/dom/node.h"
#include "base/dom/nodelist.h"
#include "base/dom/othernodes.h"
#include "base/dom/xmltree.h"
#include "base/dom/xpath.h"
#include "base/dom/xpathvalue.h"

// ---- config: preferences and recall lists; file sets and the file services that read them ----
#include "base/config/fileset.h"
#include "base/config/prefs.h"

// ---- comm: sockets, messages, sessions and the endpoint; URLs, the serial port, HTTP reader ----
#include "base/comm/comm.h"
#include "base/comm/commresult.h"
#include "base/comm/httpreader.h"
#include "base/comm/lingerer.h"
#include "base/comm/serial.h"
#include "base/comm/session.h"
#include "base/comm/socket.h"
#include "base/comm/url.h"

// ---- book: the book interface, header, key hash and reference chains; manifests;
// full-text search and stemming; remote books and files, opening a book by address ----
#include "base/book/book.h"
#include "base/book/bookinfo.h"
#include "base/book/desc.h"
#include "base/book/findlist.h"
#include "base/book/flatindex.h"
#include "base/book/hash.h"
#include "base/book/journal.h"
#include "base/book/localbook.h"
#include "base/book/manifest.h"
#include "base/book/partname.h"
#include "base/book/ref.h"
#include "base/book/refs.h"
#include "base/book/remotebook.h"
#include "base/book/remotefile.h"
#include "base/book/remotelink.h"
#include "base/book/search.h"
#include "base/book/stem.h"

// ---- xtext: string expressions and templates ----
#include "base/xtext/eval.h"
#include "base/xtext/ppvar.h"
#include "base/xtext/txtfile.h"
#include "base/xtext/xmlfile.h"
#include "base/xtext/xtext.h"
