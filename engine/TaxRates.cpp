#include "engine/TaxRates.h"

#include <utility>

#include "platform/Dataset.h"
#include "platform/FieldValues.h"

namespace quarnel {

TTaxRates ReadTaxRates(const Dataset& taxes) {
  TTaxRates t;
  if (taxes.isEmpty()) return t;
  const std::pair<const char*, double TTaxRates::*> fields[] = {
      {"MarketTon", &TTaxRates::MarketTon},
      {"FedRoyalU", &TTaxRates::FedRoyalU},
      {"FedRoyalS", &TTaxRates::FedRoyalS},
      {"StateRoyalU", &TTaxRates::StateRoyalU},
      {"StateRoyalS", &TTaxRates::StateRoyalS},
      {"RoyalU24", &TTaxRates::RoyalU24},
      {"RoyalS36", &TTaxRates::RoyalS36},
      {"Acquistion", &TTaxRates::Acquistion},
      {"StateSales", &TTaxRates::StateSales},
      {"CountySales", &TTaxRates::CountySales},
      {"StateServance", &TTaxRates::StateServance},
      {"StateAdVel", &TTaxRates::StateAdVel},
      {"StateFlat", &TTaxRates::StateFlat},
      {"BlackLungU", &TTaxRates::BlackLungU},
      {"BlackLungS", &TTaxRates::BlackLungS},
      {"MaxBlackLungU", &TTaxRates::MaxBlackLungU},
      {"MaxBlackLungS", &TTaxRates::MaxBlackLungS},
      {"PropReal", &TTaxRates::PropReal},
      {"PropRealPer100", &TTaxRates::PropRealPer100},
      {"PropTan", &TTaxRates::PropTan},
      {"TangValueRate", &TTaxRates::TangValueRate},
      {"ValueIn2Years", &TTaxRates::ValueIn2Years},
      {"Value2Years", &TTaxRates::Value2Years},
      {"CapStock", &TTaxRates::CapStock},
      {"DepletionCoal", &TTaxRates::DepletionCoal},
      {"StateIncome", &TTaxRates::StateIncome},
      {"FedTax", &TTaxRates::FedTax},
      {"RealUnmined", &TTaxRates::RealUnmined},
      {"RealMined", &TTaxRates::RealMined},
      {"SMCRAU", &TTaxRates::SMCRAU},
      {"SMCRAS", &TTaxRates::SMCRAS},
      {"StateMineral", &TTaxRates::StateMineral},
  };
  for (const auto& [name, member] : fields) t.*member = numOrZero(taxes, name);
  return t;
}

}  // namespace quarnel
