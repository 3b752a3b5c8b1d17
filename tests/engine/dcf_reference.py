#!/usr/bin/env python3
"""Independent derivation of the end-to-end DCF area of DCFCalculationTest.

Written from the valuation rules, not from the engine's code: the area's tons and logical
production units, the yearly schedule, costs and taxes, the carried year-1 costs and salvage,
and the rate of return (Newton on the NPV with a forward-difference slope) and the threshold
price (stepwise search from 12.0). Prints the figures that the test compares against:

    python3 tests/engine/dcf_reference.py
"""
import math

# --- the area, its model and its tax zone (the same figures as the test fixture) -------------
ACRES, ORG_TONS, PARTINGS, MINE_LIFE = 3000.0, 27_000_000.0, 3_000_000.0, 10.0
RR, OUT_SEAM, DWYP, SMCRA_FEE, HAUL, RAIL = 60.0, 6.0, 250.0, 0.15, 1.2, 0.5
PREP, PART_WASH, COAL_WASH, HOIST, EXPLORE = 2.0, 10.0, 90.0, 50.0, 500_000.0
COAL_DENS, PART_DENS, ROM_TONS = 1800.0, 2500.0, 1_000_000.0
OM_LINES = 12_000_000.0 + 1_500_000.0 + 100_000.0          # direct raw, overhead, insurance
SALES_LINES = 400_000.0 + 100_000.0 + 300_000.0 + 500_000.0 + 50_000.0 + 150_000.0
CAPITAL = [2e6, 3e6, 4e6, 5e6, 1e6, 5e5]                      # 3, 5, 7, 10, 20, 30 years
MINE_LIFE_CAPITAL = 2e6
TANGIBLE = [1e6, 1.5e6, 2e6, 2.5e6]                           # 3, 5, 7, 10 years
TOTAL_REAL_PROPERTY = 2e6
START_PROD, FIRST_PERCENT = 1.0, 50                           # mine type 5 ramp
HURDLE = 10.0

T = dict(MarketTon=40, FedRoyalU=8, StateRoyalU=0, RoyalU24=0, Acquistion=0.05, StateSales=6,
         CountySales=1, StateServance=3.5, StateAdVel=0.5, StateFlat=0.02, BlackLungU=4.4,
         MaxBlackLungU=1.10, PropReal=50, PropRealPer100=2, PropTan=1.5, TangValueRate=60,
         ValueIn2Years=0.02, Value2Years=0.1, CapStock=0.5, DepletionCoal=10, StateIncome=6,
         FedTax=35, StateMineral=50, MineralPer100=1)
REAL_UNMINED = T['StateMineral'] / 100 * T['MineralPer100'] / 100 * T['ValueIn2Years']
REAL_MINED = T['StateMineral'] * T['Value2Years'] / 100 * T['MineralPer100'] / 100

FULL = [0.33333333334, 0.2, 0.142857142, 0.1, 0.05, 0.0333333334]
PART = [0.33333333334, 0.2, 0.142857142, 0.1, 0.05, 0.03333333334]
CLASSES = [3, 5, 7, 10, 20, 30]

# --- tons and the LPU -------------------------------------------------------------------------
thick = ORG_TONS / ACRES / COAL_DENS                     # feet
part_in = PARTINGS / ACRES / PART_DENS * 12              # inches
rom_fact = thick * COAL_DENS + OUT_SEAM / 12 * PART_DENS + part_in / 12 * PART_DENS
acres_yr = ROM_TONS / rom_fact
coal = thick * acres_yr * COAL_DENS
parting = acres_yr * part_in / 12 * PART_DENS
dilution = acres_yr * OUT_SEAM / 12 * PART_DENS
total = coal + parting + dilution
in_place_yr = coal / (RR / 100)
m = round(MINE_LIFE)
quotient = ORG_TONS / (m * in_place_yr)
lpus = math.trunc(quotient)
life = m
om_per_ton = OM_LINES / total

start = math.trunc(START_PROD)
fraction = 0 if FIRST_PERCENT / 100 == 1 else FIRST_PERCENT / 100
end = start + math.trunc(life) + (1 if FIRST_PERCENT < 100 else 0)
num_years = end
real_share = 1 / (end - start)


def production_percent(year):
    """Percent of a full year that the unit produces in a year of the table."""
    k = year - start                       # production year number, 1 = first
    if k < 1:
        return 0
    if FIRST_PERCENT < 100:
        if k == 1:
            return FIRST_PERCENT
        if k == life + 1:
            return 100 - FIRST_PERCENT
        return 100 if k <= life else 0
    return 100 if k <= life else 0


def table(price, carry):
    """After-tax income per year (index 1..n) and the salvage of one LPU at a sales price."""
    rows = []
    cum = 0.0
    for y in range(1, num_years + 1):
        p = production_percent(y)
        r = dict(y=y, p=p)
        r['crom'], r['prom'], r['drom'] = coal * p / 100, parting * p / 100, dilution * p / 100
        r['market'] = (coal * COAL_WASH + parting * PART_WASH + dilution * PART_WASH) * p / 10000
        r['om'] = om_per_ton * total * p / 100
        r['sales_tax'] = SALES_LINES * ((T['StateSales'] + T['CountySales']) / 100 * p) / 100
        factors = FULL if p == 100 else PART
        r['dep'] = sum(f * c * p / 100 for f, c in zip(factors, CAPITAL))
        r['dep'] += MINE_LIFE_CAPITAL * real_share if start < y <= end else 0
        cum += r['crom'] / (RR / 100)
        r['cum'] = cum
        rows.append(r)
    rom = {r['y']: r['crom'] for r in rows}

    ati = {1: 0.0}
    shares = [1.0, 1.0, 1.0, 1.0]
    steps, floors = [0.3333333, 0.2, 0.142857143, 0.1], [0.1, 0.1, 0.05, 0.05]
    remaining = 1.0
    salvage = [0.0] * 6
    prev_income = 0.0
    y1 = {}
    for r in rows:
        y = r['y']
        tax_res = max(in_place_yr * life - r['cum'], 0)
        in_situ = (rom[y] + rom.get(y + 1, 0)) / (RR / 100)
        min_prop = max(in_situ * (REAL_MINED - REAL_UNMINED) + tax_res * REAL_UNMINED, 0)
        if y > 1:
            n = y - 1
            years = range(n - 4, n + 1) if n > 4 else range(1, n + 1)
            avg = sum(ati[k] for k in years) / len(years)
            aa = max(avg, 0)
        else:
            aa = 0
        net_worth = max(in_situ * (T['Value2Years'] - T['ValueIn2Years'])
                        + tax_res * T['ValueIn2Years'], 0)
        cap_stock = max((net_worth * 0.75 + aa / 0.095) * 0.5 - 125000, 0)
        cap_stock_tax = max(cap_stock * T['CapStock'] / 100, 0)
        tang = 0.0
        if start < y <= end:
            rate = T['PropTan'] * T['TangValueRate'] / 100
            tang = sum(t / 100 * s for t, s in zip(TANGIBLE, shares)) * rate
            shares = [1.0 if s - d < f else s - d for s, d, f in zip(shares, steps, floors)]
        real_tax = 0.0
        if y >= 2 and remaining > 0:
            real_tax = (T['PropRealPer100'] * (T['PropReal'] / 100 * TOTAL_REAL_PROPERTY)
                        * remaining / 100)
            remaining -= 1 / life
        tm = r['market']
        rom_tons = r['crom'] + r['prom'] + r['drom']
        prep = math.trunc(tm) * PREP
        rail = tm * RAIL
        hoist = HOIST * DWYP * 24 if rom_tons else 0
        haul = rom_tons * HAUL
        royalty = (T['FedRoyalU'] + T['StateRoyalU'] + T['RoyalU24']) / 100 * price * rom_tons
        smcra = tm * SMCRA_FEE
        sev = T['StateServance'] * tm / 100
        adv = T['StateAdVel'] * tm / 100
        cap_total = tm * T['MaxBlackLungU']
        by_rate = tm * (T['BlackLungU'] * price / 100)
        if by_rate > cap_total:
            capped, b = cap_total, 0
        else:
            capped, b = 0, tm * T['BlackLungU'] / 100
        tax_price = b + sev + adv
        other = T['StateFlat'] * tm
        basis = T['ValueIn2Years'] * tax_res

        capital = 0.0
        for i, n in enumerate(CLASSES):
            F = start + life
            R = F - y
            if (y - start) % n == 0 and y < F:
                capital += CAPITAL[i]
                if n - R >= 0:
                    salvage[i] = max(math.trunc(n - R - fraction) / n * CAPITAL[i], 0)
        if y == start:
            capital += MINE_LIFE_CAPITAL
        if y == 1:
            explore = EXPLORE
            acq = T['Acquistion'] * coal * life / (RR / 100)
            y1 = dict(explore=explore, taxes=cap_stock_tax + min_prop, pre=acq + explore,
                      outlay=sum(CAPITAL) + MINE_LIFE_CAPITAL if start == 1 else 0)
            continue
        carried = dict(outlay=0, pre=0, mineral=0, develop=0, taxes=0)
        if y == 2:
            carried = dict(outlay=(1 + carry) * y1['outlay'], pre=(1 + carry) ** 2 * y1['pre'],
                           mineral=(1 + carry) * y1['taxes'], develop=y1['explore'],
                           taxes=y1['taxes'])
        op = (r['om'] + r['sales_tax'] + min_prop + cap_stock_tax + tang + real_tax + prep + rail
              + hoist + haul + capped + royalty + smcra + other)
        total_op = op + capital + carried['pre'] + carried['mineral'] + carried['outlay']
        pmpb = (tm - tax_price) * price
        depletion = (price * tm - T['ValueIn2Years'] * r['crom'] / (RR / 100)) \
            * T['DepletionCoal'] / 100
        income = pmpb - op - r['dep'] - carried['develop']
        if y == 2 or prev_income < 0:
            income -= carried['taxes']
        if y > 2 and prev_income < 0:
            income += prev_income
        prev_income = income
        ded = min(depletion, income * 0.5)
        ded = ded if ded > 0 else 0
        excess = max(ded - basis, 0)
        credit = max(ded - excess * 0.2, 0)
        tib = max(income - credit, 0)
        state = T['StateIncome'] * tib / 100
        fed = (tib - state) * T['FedTax'] / 100
        ati[y] = pmpb - total_op - state - fed
    flow = [ati[y] for y in range(2, num_years + 1)] + [sum(salvage)]
    return flow + [0.0] * (100 - len(flow))


def npv(rate, values):
    return sum(v / (1 + rate) ** (k + 1) for k, v in enumerate(values))


def irr(values):
    x, steps = 0.1, 0
    while True:
        x0 = x if x > -1 else -0.999
        f0, f1 = npv(x0, values), npv(x0 + 0.00001, values)
        d = f1 - f0
        if d == 0:
            raise ArithmeticError('flat')
        x = x0 - 0.00001 * f0 / d
        steps += 1
        if not (abs(x - x0) >= 0.00001 and steps <= 100):
            break
    if steps > 100:
        raise ArithmeticError('no convergence')
    return x


def threshold():
    npv_at = lambda price: npv(HURDLE / 100, table(price, HURDLE / 100))
    trial = last = 12.0
    value = npv_at(trial)
    prev = value
    if -1 <= value <= 1:
        return trial
    for step in (1.0, 0.1, 0.01, 0.001, 0.0001):
        down = value > 0
        while True:
            trial = trial - step if down else trial + step
            value = npv_at(trial)
            crossed = value < 0 if down else value > 0
            if crossed and abs(value) < abs(prev):
                trial = last
            if not crossed:
                last = trial
            prev = value
            if crossed:
                break
    return trial


first = irr(table(T['MarketTon'], 0.0)) * 100          # stored IRR 0 (or a failure value)
second = irr(table(T['MarketTon'], first / 100)) * 100
print(f'LPUs {lpus} quotient {quotient:.10f} years {num_years}')
print(f'IRR first pass {first:.10f}')
print(f'IRR {second:.10f}')
from5 = irr(table(T['MarketTon'], irr(table(T['MarketTon'], 0.05)))) * 100
print(f'IRR from a stored 5% {from5:.10f}')
print(f'ThresholdPrice {threshold():.6f}')
