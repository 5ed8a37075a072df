// Module "CEVAL": the expression evaluator, CEval.
#include <optional>
#include <string>

#include "base/core/var.h"
#include "base/xtext/eval.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using EvalBind = Bind<CEval>;

// A text, empty when the evaluator gave none (its Error says why).
struct EvalTextOrEmpty {
    static constexpr const char* kText = "$";
    static void Push(aVar*& sp, const std::optional<std::string>& text) {
        pushStr(sp, text ? *text : std::string());
    }
};

// The value of a name. The script's buffer and length stand for where the value goes; what the
// evaluator gives goes nowhere the script sees, so only the answer is pushed.
bool evalGetValue(CEval& eval, const char* name, const char*, int32_t) {
    std::string value;
    return eval.GetValue(name, value);
}

const aSlot kEvalSlots[] = {
    EvalBind::New<>(),
    EvalBind::New<TPtr<CVars>>(),
    EvalBind::Ima(),
    EvalBind::IAm(),
    EvalBind::Isa(),
    EvalBind::Fn<&CEval::Resolve>("Resolve"),
    EvalBind::Fn<&CEval::Evaluate, EvalTextOrEmpty>("Evaluate"),
    EvalBind::Fn<&CEval::Parse, EvalTextOrEmpty>("Parse"),
    EvalBind::Proc<&CEval::OpenTokenizer>("OpenTokenizer"),
    EvalBind::Proc<&CEval::GetToken>("GetToken"),
    EvalBind::Fn<&CEval::EndOfText>("EndOfText"),
    EvalBind::Fn<&CEval::Error>("Error"),
    EvalBind::Via<&evalGetValue>("GetValue"),
};

}  // namespace

const aTable kEvalTable = EvalBind::Table(kEvalSlots);
