// The settings file as parsed documents: loads through a parse cache and
// stores by atomic replacement. The file is created with the defaults on
// first use. REQUIRES: callers hold the settings lock (file_lock), shared
// for loads and exclusive for stores; the cache itself is thread-safe.
#ifndef ORVA_APPLIANCE_SETTINGS_STORE_H_
#define ORVA_APPLIANCE_SETTINGS_STORE_H_

#include <memory>
#include <string>

#include "appliance/settings_file.h"
#include "appliance/status.h"

namespace orva {

// The section that holds the notification settings; never a provider.
inline constexpr char kConfSection[] = "orvasms";
inline constexpr char kBuiltInProvider[] = "clickatell";

// The parsed file at path. An unchanged file (same device, inode, size and
// modification time) is not parsed again. When path is missing and
// create_defaults is set, it is first created with DefaultSettings().
Status LoadDocument(const std::string& path, bool create_defaults,
                    std::shared_ptr<const SettingsDocument>* doc);

// Replaces the file at path with doc, mode 0600.
Status StoreDocument(const std::string& path, const SettingsDocument& doc);

// The settings file's shortcuts.
Status LoadSettings(std::shared_ptr<const SettingsDocument>* doc);
Status StoreSettings(const SettingsDocument& doc);

// The contents of a new settings file: notification off, provider
// "clickatell", empty account and phones, and the built-in gateway.
SettingsDocument DefaultSettings();

}  // namespace orva

#endif  // ORVA_APPLIANCE_SETTINGS_STORE_H_
