// CListEditDialog: the dialog in which a session edits a list. It has the identity of its own
// class (the small classes' shared code 1000) and is otherwise a plain dialog.
#pragma once
#include <cstdint>
#include <utility>

#include "window/system/controls/dialog.h"

class CListEditDialog : public CDialog {
    TL_TYPE(ListEditDialog, CDialog)
public:
    CListEditDialog(CReceiver* parent, TPtr<CRect> place, uint32_t attributes, const char* text)
        : CDialog(parent, std::move(place), attributes, text) {
        SetTypeCode(kType);
    }
};
