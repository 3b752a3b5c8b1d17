#pragma once
// How an area's last DCF run valued it, told by what the run stored: a threshold-price run
// stores the price it found (a failure code when it found none) and the seam's hurdle rate,
// and 0 as the rate of return and the market price; a rate-of-return run stores the rate and
// the market price it sold at, and 0 as the threshold price and the hurdle rate. An area never
// run, or one whose threshold-price run found no whole production unit, stores none of them.
// A figure of the other method is no result of the area: the reports and exports leave it out
// rather than show its stored 0 as a 0% return or a $0 price.
namespace quarnel {

class Dataset;

enum class AreaValuation { None, RateOfReturn, ThresholdPrice };

AreaValuation areaValuation(double irr, double thresholdPrice, double hurdleRate,
                            double marketPrice);
// Of the current row of a dataset over Area.
AreaValuation areaValuation(Dataset& area);

}  // namespace quarnel
