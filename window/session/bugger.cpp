/*
 * Builds the parentless receiver and gives it CBugger's type code.
 */
#include "window/session/bugger.h"

CBugger::CBugger() : CReceiver(nullptr, true) { SetTypeCode(kType); }
