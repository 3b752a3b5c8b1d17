/*
 * Copies the current Taxes row into a TTaxRates record. A table pairs each column name with a
 * pointer to the member it fills, so one loop reads every field. The table covers all 32 members,
 * each exactly once.
 */
#include "engine/TaxRates.h"

#include <utility>

#include "data/SchemaNames.h"
#include "platform/Dataset.h"
#include "platform/FieldValues.h"

namespace quarnel {

TTaxRates ReadTaxRates(const Dataset& taxes) {
  TTaxRates t;
  // With no row, every member keeps its default of 0 and no field is read.
  if (taxes.isEmpty()) return t;
  // Adding a rate takes a member in TTaxRates and a pair here; a member left out of this table
  // stays 0.
  const std::pair<QString, double TTaxRates::*> fields[] = {
      {db::Taxes::MarketTon, &TTaxRates::MarketTon},
      {db::Taxes::FedRoyalU, &TTaxRates::FedRoyalU},
      {db::Taxes::FedRoyalS, &TTaxRates::FedRoyalS},
      {db::Taxes::StateRoyalU, &TTaxRates::StateRoyalU},
      {db::Taxes::StateRoyalS, &TTaxRates::StateRoyalS},
      {db::Taxes::RoyalU24, &TTaxRates::RoyalU24},
      {db::Taxes::RoyalS36, &TTaxRates::RoyalS36},
      {db::Taxes::Acquistion, &TTaxRates::Acquistion},
      {db::Taxes::StateSales, &TTaxRates::StateSales},
      {db::Taxes::CountySales, &TTaxRates::CountySales},
      {db::Taxes::StateServance, &TTaxRates::StateServance},
      {db::Taxes::StateAdVel, &TTaxRates::StateAdVel},
      {db::Taxes::StateFlat, &TTaxRates::StateFlat},
      {db::Taxes::BlackLungU, &TTaxRates::BlackLungU},
      {db::Taxes::BlackLungS, &TTaxRates::BlackLungS},
      {db::Taxes::MaxBlackLungU, &TTaxRates::MaxBlackLungU},
      {db::Taxes::MaxBlackLungS, &TTaxRates::MaxBlackLungS},
      {db::Taxes::PropReal, &TTaxRates::PropReal},
      {db::Taxes::PropRealPer100, &TTaxRates::PropRealPer100},
      {db::Taxes::PropTan, &TTaxRates::PropTan},
      {db::Taxes::TangValueRate, &TTaxRates::TangValueRate},
      {db::Taxes::ValueIn2Years, &TTaxRates::ValueIn2Years},
      {db::Taxes::Value2Years, &TTaxRates::Value2Years},
      {db::Taxes::CapStock, &TTaxRates::CapStock},
      {db::Taxes::DepletionCoal, &TTaxRates::DepletionCoal},
      {db::Taxes::StateIncome, &TTaxRates::StateIncome},
      {db::Taxes::FedTax, &TTaxRates::FedTax},
      {db::Taxes::RealUnmined, &TTaxRates::RealUnmined},
      {db::Taxes::RealMined, &TTaxRates::RealMined},
      {db::Taxes::SMCRAU, &TTaxRates::SMCRAU},
      {db::Taxes::SMCRAS, &TTaxRates::SMCRAS},
      {db::Taxes::StateMineral, &TTaxRates::StateMineral},
  };
  // Each pair writes a different member, so the order of the table does not change the result.
  for (const auto& [name, member] : fields) t.*member = numOrZero(taxes, name);
  return t;
}

}  // namespace quarnel
