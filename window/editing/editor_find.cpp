// The editor's find and replace commands.
#include "window/editing/editor.h"

void CEditor::setFindArg(const char*) {}

void CEditor::findString() {}

void CEditor::replaceString() {}

void CEditor::repeatFind() {}

void CEditor::findAgain() {}

bool CEditor::replaceFirst() { return false; }

bool CEditor::replaceAgain() { return false; }

std::string CEditor::buildRepStr(const char*, const char*) { return std::string(); }

std::string CEditor::buildOldStr(const char*, const char*) { return std::string(); }
