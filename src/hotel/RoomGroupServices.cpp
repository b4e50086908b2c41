// The phone's services of the check-in and group dialog, kept apart from
// the dialog's decisions so that these link only where they are used.
#include "accounting/AuxchInfo.h"
#include "hotel/GroupFile.h"
#include "hotel/RoomGroupForm.h"
#include "hotel/WifiGateway.h"
#include "hotel/WifiRequests.h"

namespace zy {

// The description callbacks capture a copy of `folder`, but the charge callbacks capture `link`
// and `charges` by reference, so both must outlive the returned bundle.
RoomGroupServices StandardRoomGroupServices(LinkClient& link, CAuxchInfo& charges,
                                            std::filesystem::path folder, WifiGateway* gateway,
                                            const WifiConfig* config) {
  RoomGroupServices s;
  s.readDescription = [folder](int group) { return ReadGroupDescription(folder, group); };
  s.writeDescription = [folder](int group, const std::string& description) {
    // Only the ok flag of the write result reaches the dialog.
    return WriteGroupDescription(folder, group, description).ok;
  };
  s.descriptionFileName = [folder](int group) { return GroupFilePath(folder, group).string(); };
  s.reloadCharges = [&link, &charges] { return charges.Load(link); };
  s.chargePrice = [&charges](uint16_t code) -> std::optional<int64_t> {
    const auto e = charges.FindByCode(code);
    if (!e) return std::nullopt;
    return e->unitPrice;
  };
  // createAccount stays empty unless both gateway and config are given; the config is copied into
  // the lambda, the gateway is kept as a raw pointer.
  if (gateway && config) {
    s.createAccount = [gateway, cfg = *config](const std::string& room, int32_t planId) {
      const WifiAccount a = gateway->CreateAccount(cfg, room, planId);
      WifiAccountResult r;
      // The gateway's ok flag maps to code 0, anything else to -1.
      r.code = a.ok ? 0 : -1;
      r.detail = a.detail;
      r.user = a.user;
      r.password = a.password;
      return r;
    };
  }
  return s;
}

std::vector<WifiPlanOffer> OfferedPlans(const WifiGateway* gateway) {
  std::vector<WifiPlanOffer> out;
  // An empty list when there is no gateway or it offers no plans.
  if (!gateway || !gateway->Offered()) return out;
  for (const CPrototypeEntry& p : gateway->Plans().plans) out.push_back({p.id, p.name});
  return out;
}

}  // namespace zy
