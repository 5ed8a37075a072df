// Module "CCOMMENT": a comment node, CComment.
#include "base/dom/chardata.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using CommentBind = Bind<CComment>;

// Gives scripts the type slots of CComment and its CloneNode. With no New or Make slot, this table
// cannot construct a comment from text.
const aSlot kCommentSlots[] = {
    CommentBind::Ima(),
    CommentBind::IAm(),
    CommentBind::Isa(),
    CommentBind::Fn<&CComment::CloneNode>("CloneNode"),
};

}  // namespace

const aTable kCommentTable = CommentBind::Table(kCommentSlots);
