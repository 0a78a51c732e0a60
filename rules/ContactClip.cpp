/*
 * Copies one contact's colour, name, number and email, field by field, between a contact's group
 * file, an additional entry of a record and the clip record.
 */
#include "rules/ContactClip.h"

#include "storage/ContactFiles.h"

namespace tw {

bool ClipIsEmpty(const ContactClipRecord& clip) {
    return FieldText(clip.Name).isEmpty();
}

ContactClipRecord ClipOfContact(int group, int slot) {
    const ContactRecord r = ReadContactOrExit(app().DataFolder, group, slot);
    return {r.Color, r.Name, r.Number, r.Email};
}

ContactClipRecord ClipOfExtra(const ContactRecord& r, int index, int32_t color) {
    const auto i = size_t(index);
    // index must be a valid additional-entry index; it is not checked here.
    return {color, r.ExtraName[i], r.ExtraNumber[i], r.ExtraEmail[i]};
}

void PasteExtra(ContactRecord& r, int index, const ContactClipRecord& clip) {
    const auto i = size_t(index);
    r.ExtraColor[i] = clip.Color;
    r.ExtraName[i] = clip.Name;
    r.ExtraNumber[i] = clip.Number;
    r.ExtraEmail[i] = clip.Email;
}

} // namespace tw
