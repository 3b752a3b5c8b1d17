#pragma once
// The figures of one tax zone (a Taxes row) that the mine-model and DCF engines price with.
// Both engines read the positioned row once into this plain record and compute on it.
namespace quarnel {

class Dataset;

struct TTaxRates {
  double MarketTon = 0, FedRoyalU = 0, FedRoyalS = 0, StateRoyalU = 0, StateRoyalS = 0;
  double RoyalU24 = 0, RoyalS36 = 0, Acquistion = 0, StateSales = 0, CountySales = 0;
  double StateServance = 0, StateAdVel = 0, StateFlat = 0, BlackLungU = 0, BlackLungS = 0;
  double MaxBlackLungU = 0, MaxBlackLungS = 0, PropReal = 0, PropRealPer100 = 0, PropTan = 0;
  double TangValueRate = 0, ValueIn2Years = 0, Value2Years = 0, CapStock = 0;
  double DepletionCoal = 0, StateIncome = 0, FedTax = 0, RealUnmined = 0, RealMined = 0;
  double SMCRAU = 0, SMCRAS = 0, StateMineral = 0;
};

// The current row of a Taxes dataset; all zeros when it has none. A field the dataset lacks
// reads 0.
TTaxRates ReadTaxRates(const Dataset& taxes);

}  // namespace quarnel
