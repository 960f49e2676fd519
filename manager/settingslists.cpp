#include "manager/settingslists.h"

namespace {

bool hasLineBreak(const QString& text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}

const QString lineBreakRefusal = QStringLiteral("Entries cannot hold line breaks.");

} // namespace

std::optional<QString> FileTypeRuleRefusal(const QString& type, const QString& folder)
{
    // The line that opens the logins in the file: a rule by that name would turn into logins.
    if (type == u"Logins:")
        return QStringLiteral("\"Logins:\" cannot be used as a file type.");
    if (hasLineBreak(type) || hasLineBreak(folder))
        return lineBreakRefusal;
    return std::nullopt;
}

std::optional<QString> LoginRefusal(const QString& server, const QString& user, const QString& password)
{
    if (hasLineBreak(server) || hasLineBreak(user) || hasLineBreak(password))
        return lineBreakRefusal;
    return std::nullopt;
}

QString PasswordMask(const QString& password)
{
    return QString(password.size(), u'*');
}
