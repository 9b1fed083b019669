/*
 * Keeps a combo box's list in step with numbered settings keys. LoadHistory fixes the section and
 * key names that the later calls rely on, AddToHistory moves a text to the top of the list, and
 * SaveHistory writes the list back, so LoadHistory has to come first. Without a section the box
 * still takes entries but SaveHistory writes nothing.
 */
#include "ui/controls/CHistoryComboBox.h"

#include "ui/controls/ControlSettings.h"

#include "catalogue/settings/CSettingsStore.h"

#include <QLineEdit>

namespace orbica::shell {

CHistoryComboBox::CHistoryComboBox(bool allowSort, QWidget* parent) : QComboBox(parent), m_allowSort(allowSort)
{
    // With NoInsert, pressing Enter in the edit field adds nothing; a typed text enters the list
    // through AddToHistory instead.
    setInsertPolicy(QComboBox::NoInsert);
    setDuplicatesEnabled(true);
}

// The bare prefix can serve as a key because entry keys carry a number: with prefix "Find" the
// entries are "Find0", "Find1" and the last text is "Find".
QString CHistoryComboBox::LastValueKey() const
{
    if (!m_lastValueKey.isEmpty())
        return m_lastValueKey;
    if (!m_keyPrefix.isEmpty())
        return m_keyPrefix;
    return QStringLiteral("Last");
}

QString CHistoryComboBox::WindowText() const { return isEditable() ? lineEdit()->text() : currentText(); }

void CHistoryComboBox::SetWindowText(const QString& text)
{
    if (isEditable())
        lineEdit()->setText(text);
}

// The search begins after startAfter, so -1 covers the whole list and 0 skips the top entry.
int CHistoryComboBox::FindStringExact(int startAfter, const QString& text) const
{
    for (int i = startAfter + 1; i < count(); ++i)
        if (itemText(i).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString CHistoryComboBox::LoadHistory(const QString& section, const QString& keyPrefix, bool restoreLast,
                                      const QString& lastKey)
{
    // Section and prefix are set together below this check, so they are either both empty or both
    // filled.
    if (section.isEmpty() || keyPrefix.isEmpty())
        return {};
    m_section = section;
    m_keyPrefix = keyPrefix;
    m_lastValueKey = lastKey;
    m_restoreLast = restoreLast;
    CSettingsStore* settings = ControlSettings();
    if (!settings)
        return {};
    const std::string sectionName = m_section.toStdString();
    QString text;
    for (int i = 0; i < m_maximum; ++i) {
        text = QString::fromStdString(settings->ReadString(sectionName, EntryKey(i).toStdString().c_str()));
        if (text.isEmpty())
            break;
        addItem(text);
    }
    if (!m_restoreLast)
        return text;
    const QString last = QString::fromStdString(settings->ReadString(sectionName, LastValueKey().toStdString().c_str()));
    if (!last.isEmpty()) {
        const int found = FindStringExact(-1, last);
        if (found >= 0)
            setCurrentIndex(found);
        else
            SetWindowText(last);  // shown, not added to the list
    }
    return last;
}

int CHistoryComboBox::AddToHistory(const QString& text)
{
    if (m_section.isEmpty() || m_keyPrefix.isEmpty()) {
        addItem(text);
        return count() - 1;
    }
    const QString trimmed = text.trimmed();
    insertItem(0, trimmed);
    // The search skips the new entry at 0. Adding "oslo" to Rome, Oslo gives oslo, Rome, Oslo; the
    // match at 2 is removed and the newer spelling stays.
    const int older = FindStringExact(0, trimmed);
    if (older > 0)
        removeItem(older);
    while (count() > m_maximum)
        removeItem(m_maximum);
    setCurrentIndex(0);
    return 0;
}

void CHistoryComboBox::SaveHistory(bool addCurrent)
{
    CSettingsStore* settings = ControlSettings();
    if (m_section.isEmpty() || !settings)
        return;
    // Taken before AddToHistory, whose setCurrentIndex(0) replaces the edit text with the trimmed
    // entry; the last value is stored as it was shown.
    const QString shown = WindowText();
    if (addCurrent) {
        const QString trimmed = shown.trimmed();
        if (!trimmed.isEmpty())
            AddToHistory(trimmed);
    }
    const std::string sectionName = m_section.toStdString();
    // A blank entry is not written: reading stops at the first empty key,
    // so it would hide every entry after it.
    int n = 0;
    for (int i = 0; i < count() && n < m_maximum + 1; ++i) {
        const QString entry = itemText(i);
        if (!entry.trimmed().isEmpty())
            settings->WriteString(sectionName, EntryKey(n++).toStdString().c_str(), entry.toStdString().c_str());
    }
    // A list that has shrunk leaves old keys behind. With 3 entries written and 5 stored before,
    // keys 3 and 4 get a null value and the loop ends at key 5, which reads empty.
    for (int k = n; k < CLEAN_UP_LIMIT; ++k) {
        const std::string key = EntryKey(k).toStdString();
        if (settings->ReadString(sectionName, key.c_str()).empty())
            break;
        settings->WriteString(sectionName, key.c_str(), nullptr);
    }
    if (m_restoreLast)
        settings->WriteString(sectionName, LastValueKey().toStdString().c_str(), shown.toStdString().c_str());
}

} // namespace orbica::shell
