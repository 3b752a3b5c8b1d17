/*
 * Tells an area's valuation method from its four stored DCF figures, testing the threshold-price
 * pair before the rate-of-return pair.
 */
#include "data/AreaValuation.h"

#include "data/SchemaNames.h"
#include "platform/FieldValues.h"

namespace quarnel {

AreaValuation areaValuation(double irr, double thresholdPrice, double hurdleRate,
                            double marketPrice) {
  // Tested first, so an area holding figures of both methods counts as a threshold-price run.
  if (thresholdPrice != 0 || hurdleRate != 0) return AreaValuation::ThresholdPrice;
  if (irr != 0 || marketPrice != 0) return AreaValuation::RateOfReturn;
  return AreaValuation::None;
}

AreaValuation areaValuation(Dataset& area) {
  return areaValuation(num(area, db::Area::IRR), num(area, db::Area::ThresholdPrice),
                       num(area, db::Area::HurdleRate), num(area, db::Area::MarketPrice));
}

}  // namespace quarnel
