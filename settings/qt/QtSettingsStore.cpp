// QSettings behind the settings store interface, with the key markers and
// type tags an INI file needs to behave like the registry.
#include "settings/qt/QtSettingsStore.h"

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdlib>

namespace tarvik {

namespace {

// A value every key holds so that a key without values still exists in a
// file format that drops empty groups. Value names never begin with ".".
const QString kKeyMarker = QStringLiteral(".key");
const QString kIntegerTag = QStringLiteral("dword:");
const QString kTextTag = QStringLiteral("str:");

QString toQt(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

std::string fromQt(const QString& text) { return text.toStdString(); }

QString groupPath(const std::vector<std::string>& levels) {
  QStringList parts;
  for (const std::string& level : levels) parts << toQt(level);
  return parts.join(QLatin1Char('/'));
}

QString valuePath(const std::vector<std::string>& levels, std::string_view name) {
  QString group = groupPath(levels);
  return group.isEmpty() ? toQt(name) : group + QLatin1Char('/') + toQt(name);
}

void checkValueName(std::string_view name) {
  if (name.empty() || name.front() == '.' || name.find('/') != std::string_view::npos ||
      name.find('\\') != std::string_view::npos)
    throw ESettings("Invalid value name '" + std::string(name) + "'");
}

bool isHexDigits(const QString& text) {
  if (text.size() != 8) return false;
  for (QChar c : text)
    if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F')) ||
          (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
      return false;
  return true;
}

QVariant encode(const SettingsValue& value, bool typedText) {
  if (const std::int32_t* number = std::get_if<std::int32_t>(&value)) {
    if (!typedText) return QVariant(static_cast<int>(*number));
    QString digits = QString::number(static_cast<quint32>(*number), 16).toUpper().rightJustified(8, QLatin1Char('0'));
    return QVariant(kIntegerTag + digits);
  }
  QString text = toQt(std::get<std::string>(value));
  if (typedText && (text.startsWith(kIntegerTag) || text.startsWith(kTextTag))) text.prepend(kTextTag);
  return QVariant(text);
}

SettingsValue decode(const QVariant& value, bool typedText) {
  switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
      return static_cast<std::int32_t>(static_cast<quint32>(value.toULongLong()));
    case QMetaType::Bool:
      return static_cast<std::int32_t>(value.toBool() ? 1 : 0);
    case QMetaType::QStringList:
      // A hand-written INI line "a, b" reads as a list; it is text all the same.
      return fromQt(value.toStringList().join(QLatin1Char(',')));
    default:
      break;
  }
  QString text = value.toString();
  if (typedText) {
    if (text.startsWith(kIntegerTag) && isHexDigits(text.mid(kIntegerTag.size())))
      return static_cast<std::int32_t>(text.mid(kIntegerTag.size()).toUInt(nullptr, 16));
    if (text.startsWith(kTextTag)) text.remove(0, kTextTag.size());
  }
  return fromQt(text);
}

}  // namespace

std::unique_ptr<QtSettingsStore> QtSettingsStore::openUserStore() {
  const char* path = std::getenv(kSettingsEnvironmentVariable);
  if (path && *path) return std::make_unique<QtSettingsStore>(std::string(path));
#ifdef Q_OS_WIN
  QString base = toQt(normalKeyPath(RegistryBase));
  return std::unique_ptr<QtSettingsStore>(new QtSettingsStore(
      std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER\\") + base, QSettings::NativeFormat), false));
#else
  return std::unique_ptr<QtSettingsStore>(new QtSettingsStore(
      std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Orvane"),
                                  QStringLiteral("TarvikIDE")),
      true));
#endif
}

QtSettingsStore::QtSettingsStore(const std::string& iniPath)
    : QtSettingsStore(std::make_unique<QSettings>(toQt(iniPath), QSettings::IniFormat), true) {}

QtSettingsStore::QtSettingsStore(std::unique_ptr<QSettings> settings, bool typedText)
    : settings_(std::move(settings)), typedText_(typedText) {
  // QSettings reads the file when it is created; a file it could not parse is
  // reported on every read rather than silently taken as empty.
  readError_ = settings_->status() == QSettings::FormatError;
}

QtSettingsStore::~QtSettingsStore() = default;

std::string QtSettingsStore::location() const { return fromQt(settings_->fileName()); }

void QtSettingsStore::checkReadable() const {
  if (readError_) throw ESettings("The settings file \"" + location() + "\" cannot be read");
}

void QtSettingsStore::commit() {
  settings_->sync();
  if (settings_->status() == QSettings::AccessError)
    throw ESettings("Cannot write the settings file \"" + location() + "\"");
}

bool QtSettingsStore::keyExists(std::string_view key) const {
  std::vector<std::string> levels = splitKeyPath(key);
  if (levels.empty()) return true;
  if (settings_->contains(valuePath(levels, fromQt(kKeyMarker)))) return true;
  // A key reached only through keys below it (a hand-edited file) exists too.
  std::string last = levels.back();
  levels.pop_back();
  settings_->beginGroup(groupPath(levels));
  bool found = settings_->childGroups().contains(toQt(last));
  settings_->endGroup();
  return found;
}

void QtSettingsStore::markKey(const std::vector<std::string>& levels) {
  std::vector<std::string> prefix;
  for (const std::string& level : levels) {
    prefix.push_back(level);
    QString marker = valuePath(prefix, fromQt(kKeyMarker));
    if (!settings_->contains(marker)) settings_->setValue(marker, QString());
  }
}

void QtSettingsStore::createKey(std::string_view key) {
  markKey(splitKeyPath(key));
  commit();
}

bool QtSettingsStore::deleteKey(std::string_view key) {
  std::vector<std::string> levels = splitKeyPath(key);
  if (levels.empty()) {
    bool had = !settings_->allKeys().isEmpty();
    settings_->clear();
    commit();
    return had;
  }
  if (!keyExists(key)) return false;
  // QSettings::remove takes a value of the parent with the same name along;
  // keep it, because a key and a value of one name are distinct.
  std::string last = levels.back();
  std::vector<std::string> parent(levels.begin(), levels.end() - 1);
  QString sameNamed = valuePath(parent, last);
  QVariant kept = settings_->value(sameNamed);
  settings_->remove(groupPath(levels));
  if (kept.isValid()) settings_->setValue(sameNamed, kept);
  commit();
  return true;
}

std::vector<std::string> QtSettingsStore::subKeyNames(std::string_view key) const {
  std::vector<std::string> names;
  if (!keyExists(key)) return names;
  settings_->beginGroup(groupPath(splitKeyPath(key)));
  QStringList groups = settings_->childGroups();
  settings_->endGroup();
  groups.sort();
  for (const QString& group : groups) names.push_back(fromQt(group));
  return names;
}

std::vector<std::string> QtSettingsStore::valueNames(std::string_view key) const {
  std::vector<std::string> names;
  if (!keyExists(key)) return names;
  settings_->beginGroup(groupPath(splitKeyPath(key)));
  QStringList keys = settings_->childKeys();
  settings_->endGroup();
  keys.sort();
  for (const QString& name : keys)
    if (name != kKeyMarker) names.push_back(fromQt(name));
  return names;
}

std::optional<SettingsValue> QtSettingsStore::readValue(std::string_view key, std::string_view name) const {
  checkReadable();
  if (name.empty() || name.front() == '.') return std::nullopt;
  QVariant value = settings_->value(valuePath(splitKeyPath(key), name));
  if (!value.isValid()) return std::nullopt;
  return decode(value, typedText_);
}

void QtSettingsStore::writeValue(std::string_view key, std::string_view name, const SettingsValue& value) {
  checkValueName(name);
  std::vector<std::string> levels = splitKeyPath(key);
  markKey(levels);
  settings_->setValue(valuePath(levels, name), encode(value, typedText_));
  commit();
}

bool QtSettingsStore::deleteValue(std::string_view key, std::string_view name) {
  if (name.empty() || name.front() == '.') return false;
  std::vector<std::string> levels = splitKeyPath(key);
  QString path = valuePath(levels, name);
  if (!settings_->contains(path)) return false;
  // QSettings::remove also drops a key of the same name below; keep it.
  std::vector<std::string> child = levels;
  child.emplace_back(name);
  QString childGroup = groupPath(child);
  settings_->beginGroup(childGroup);
  QStringList below = settings_->allKeys();
  settings_->endGroup();
  std::vector<std::pair<QString, QVariant>> kept;
  for (const QString& sub : below) kept.emplace_back(childGroup + QLatin1Char('/') + sub, settings_->value(childGroup + QLatin1Char('/') + sub));
  settings_->remove(path);
  for (const auto& [subPath, subValue] : kept) settings_->setValue(subPath, subValue);
  commit();
  return true;
}

}  // namespace tarvik
