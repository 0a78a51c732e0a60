// The contact clipboard: one contact's colour, name, number and email, held
// in app().ContactClip for the whole run and never saved. The board's "Copy"
// fills it from a contact's file; the editor's "Cut" and "Copy" fill it from
// an additional entry, and its "Paste" makes an additional entry of it.
#pragma once

#include "model/AppState.h"

namespace tw {

// True while the clip's name, without trailing blanks, is empty: nothing to
// paste.
bool ClipIsEmpty(const ContactClipRecord& clip);

// The main entry of the contact in `slot` of `group` as its group file holds
// it (the first four fields of the record), read through OpenDataFileOrExit. A slot
// that holds no contact on disk gives an empty clip.
ContactClipRecord ClipOfContact(int group, int slot);

// Additional entry `index` of r with `color` as its colour: the stored one for
// "Cut", the one shown for "Copy". The text fields go byte for byte.
ContactClipRecord ClipOfExtra(const ContactRecord& r, int index, int32_t color);

// Additional entry `index` of r becomes the clip's colour, name, number and
// email; the clip stays as it is.
void PasteExtra(ContactRecord& r, int index, const ContactClipRecord& clip);

} // namespace tw
