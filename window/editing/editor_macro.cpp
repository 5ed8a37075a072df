// The editor's keystroke recording and macro library.
#include "window/editing/editor.h"

void CEditor::initMacro() {}

void CEditor::addMacro(const char*, const char*) {}

void CEditor::clearMacros() {}

void CEditor::defineMacro() {}

void CEditor::loadMacros() {}

void CEditor::saveMacros() {}

void CEditor::execMacro() {}

void CEditor::recordMacro() {}

void CEditor::playMacro() {}
