#pragma once
// What the game asks of the device: an identifier of this installation, opening a link in the
// desktop's handler, and sharing a text. While an Outlet is set (the tests' DeviceRecorder),
// links and shares go to it instead of leaving the process.
#include <filesystem>
#include <string>
#include <string_view>

namespace Platform {

class Device {
  public:
    static constexpr std::string_view GameName = "Marlowen";

    // Stable for this installation: HMAC-SHA-256 of the game's name keyed with the machine id
    // (/etc/machine-id, then /var/lib/dbus/machine-id), its first 16 bytes as 32 lower-case hex
    // digits; hashed because the machine id itself is meant to stay private to the machine. With
    // no machine id, a random UUID kept in the data directory's file "device-id", made on first
    // use. Computed once per run.
    static std::string UniqueIdentifier();
    static std::string IdentifierFromMachineId(std::string_view machineId);
    // Where the machine id is looked for; tests point it elsewhere. Empty restores the default.
    static void SetMachineIdPath(std::filesystem::path path);
    // An identifier the deployment gives (a second installation on one machine): 1 to 64 of
    // letters, digits and ._:- ; false (and nothing changed) for anything else. Empty goes back to
    // the derived one.
    static bool SetIdentifier(std::string_view identifier);

    // Hands an http:, https:, mailto: or market: address to xdg-open, spawned directly with the
    // address as its one argument (no shell). Anything else, or an address with blanks or control
    // characters, is refused with false. Returns at once; the handler runs on its own.
    static bool OpenURL(std::string_view url);
    static bool IsOpenableUrl(std::string_view url);

    // Puts the text on the clipboard (the desktop's share); quietly does nothing without a video
    // subsystem. The game shows its own toast. Always true.
    static bool Share(std::string_view title, std::string_view text);
    // The clipboard alone, for an address the player is to paste elsewhere; quietly nothing
    // without a video subsystem.
    static void CopyToClipboard(std::string_view text);

    // Where links, shares and copies go instead of the desktop, after the same checks.
    class Outlet {
      public:
        virtual ~Outlet() = default;
        // False: as on a desktop without a handler.
        virtual bool Open(std::string url) = 0;
        virtual void Share(std::string title, std::string text) = 0;
        virtual void Copy(std::string text) = 0;
    };
    // The outlet in use (null: the desktop). Setting returns the one it replaces.
    static Outlet* ActiveOutlet();
    static Outlet* SetOutlet(Outlet* outlet);
};

}  // namespace Platform
