// QSettings behind the settings store interface: the typed registry, or an
// INI file in the plain layout a person would write.
#include "settings/qt/QtSettingsStore.h"

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace tarvik {

namespace {

// A value that keeps a key without values or keys below it, which an INI
// file would otherwise drop. Value names never begin with ".".
const QString kKeyMarker = QStringLiteral(".key");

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

bool isHexDigits(std::string_view text) {
  if (text.size() != 8) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// An INI file holds texts only: integers go in as plain decimal.
QVariant encode(const SettingsValue& value, bool iniFile) {
  if (const std::int32_t* number = std::get_if<std::int32_t>(&value)) {
    if (iniFile) return QVariant(QString::number(*number));
    return QVariant(static_cast<int>(*number));
  }
  return QVariant(toQt(std::get<std::string>(value)));
}

SettingsValue decode(const QVariant& value, bool iniFile) {
  switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
      const auto number = static_cast<std::int32_t>(static_cast<quint32>(value.toULongLong()));
      if (iniFile) return std::to_string(number);
      return number;
    }
    case QMetaType::Bool:
      if (iniFile) return std::string(value.toBool() ? "1" : "0");
      return static_cast<std::int32_t>(value.toBool() ? 1 : 0);
    case QMetaType::QStringList:
      // A hand-written INI line "a, b" reads as a list; it is text all the same.
      return fromQt(value.toStringList().join(QLatin1Char(',')));
    default:
      break;
  }
  return fromQt(value.toString());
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

namespace {

// QSettings reads its file when it is made: a FIFO would hold every program
// at its start, a device would be read without end. Such a file, and one that
// cannot be read, is never given to it.
std::string unreadableReason(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return errno == ENOENT ? std::string() : std::strerror(errno);
  if (S_ISDIR(info.st_mode)) return std::strerror(EISDIR);
  if (!S_ISREG(info.st_mode)) return "Not a regular file";
  if (::access(path.c_str(), R_OK) != 0) return std::strerror(errno);
  return {};
}

}  // namespace

QtSettingsStore::QtSettingsStore(const std::string& iniPath) : iniFile_(true), path_(iniPath) {
  problem_ = unreadableReason(iniPath);
  // Without a file name QSettings reads and writes nothing.
  settings_ = std::make_unique<QSettings>(problem_.empty() ? toQt(iniPath) : QString(), QSettings::IniFormat);
  if (problem_.empty() && settings_->status() == QSettings::FormatError) problem_ = "It is not an INI file";
}

QtSettingsStore::QtSettingsStore(std::unique_ptr<QSettings> settings, bool iniFile)
    : settings_(std::move(settings)), iniFile_(iniFile) {
  // A file QSettings could not parse is reported on every read rather than
  // silently taken as empty.
  if (settings_->status() == QSettings::FormatError) problem_ = "It is not an INI file";
}

QtSettingsStore::~QtSettingsStore() = default;

std::string QtSettingsStore::location() const { return path_.empty() ? fromQt(settings_->fileName()) : path_; }

std::string QtSettingsStore::readProblem() const {
  if (!problem_.empty()) return "The settings file \"" + location() + "\" cannot be read. " + problem_;
  return {};
}

void QtSettingsStore::checkReadable() const {
  if (!problem_.empty()) throw ESettings(readProblem());
}

void QtSettingsStore::commit() {
  if (!problem_.empty()) throw ESettings("Cannot write the settings file \"" + location() + "\". " + problem_);
  settings_->sync();
  if (settings_->status() == QSettings::AccessError)
    throw ESettings("Cannot write the settings file \"" + location() + "\"");
}

std::optional<std::int32_t> QtSettingsStore::integerFromText(std::string_view text) const {
  if (!iniFile_) return std::nullopt;
  const std::string_view tag = "dword:";  // integers of files written before they were decimal
  if (text.starts_with(tag)) {
    text.remove_prefix(tag.size());
    if (!isHexDigits(text)) return std::nullopt;
    return static_cast<std::int32_t>(std::stoul(std::string(text), nullptr, 16));
  }
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || text.size() > 10) return std::nullopt;
  std::int64_t magnitude = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    magnitude = magnitude * 10 + (c - '0');
  }
  const std::int64_t number = negative ? -magnitude : magnitude;
  if (number < INT32_MIN || number > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(number);
}

bool QtSettingsStore::hasContent(const std::vector<std::string>& levels) const {
  settings_->beginGroup(groupPath(levels));
  const QStringList keys = settings_->allKeys();
  settings_->endGroup();
  for (const QString& name : keys)
    if (name != kKeyMarker) return true;
  return false;
}

void QtSettingsStore::keepKey(const std::vector<std::string>& levels) {
  if (levels.empty()) return;
  const QString marker = valuePath(levels, fromQt(kKeyMarker));
  if (hasContent(levels)) {
    settings_->remove(marker);
  } else if (!settings_->contains(marker)) {
    settings_->setValue(marker, QString());
  }
}

void QtSettingsStore::dropMarkersOnPath(const std::vector<std::string>& levels) {
  std::vector<std::string> prefix;
  for (const std::string& level : levels) {
    prefix.push_back(level);
    const QString marker = valuePath(prefix, fromQt(kKeyMarker));
    if (settings_->contains(marker)) settings_->remove(marker);
  }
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

void QtSettingsStore::createKey(std::string_view key) {
  const std::vector<std::string> levels = splitKeyPath(key);
  if (levels.empty() || keyExists(key)) return;
  // The keys above hold this one now; only the new key may need a marker.
  std::vector<std::string> parent(levels.begin(), levels.end() - 1);
  dropMarkersOnPath(parent);
  keepKey(levels);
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
  keepKey(parent);  // the key above stays, even when nothing is left in it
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
  return decode(value, iniFile_);
}

void QtSettingsStore::writeValue(std::string_view key, std::string_view name, const SettingsValue& value) {
  checkValueName(name);
  std::vector<std::string> levels = splitKeyPath(key);
  settings_->setValue(valuePath(levels, name), encode(value, iniFile_));
  dropMarkersOnPath(levels);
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
  keepKey(levels);  // the key stays without the value
  commit();
  return true;
}

}  // namespace tarvik
