/**
 * Every region the phone field offers, as its ISO 3166 code followed at once by its E.164
 * calling code. Regions that share a calling code each carry it.
 */
const storedDiallingCodes =
  'AF93 AL355 DZ213 AD376 AO244 AG1 AR54 AM374 AU61 AT43 AZ994 BS1 BH973 BD880 BB1 BY375 BE32 ' +
  'BZ501 BJ229 BT975 BO591 BA387 BW267 BR55 BN673 BG359 BF226 BI257 KH855 CM237 CA1 CV238 CF236 ' +
  'TD235 CL56 CN86 CO57 KM269 CG242 CD243 CR506 CI225 HR385 CU53 CY357 CZ420 DK45 DJ253 DM1 DO1 ' +
  'EC593 EG20 SV503 GQ240 ER291 EE372 SZ268 ET251 FJ679 FI358 FR33 GA241 GM220 GE995 DE49 GH233 ' +
  'GR30 GD1 GT502 GN224 GW245 GY592 HT509 HN504 HK852 HU36 IS354 IN91 ID62 IR98 IQ964 IE353 IL972 ' +
  'IT39 JM1 JP81 JO962 KZ7 KE254 KI686 KW965 KG996 LA856 LV371 LB961 LS266 LR231 LY218 LI423 ' +
  'LT370 LU352 MO853 MG261 MW265 MY60 MV960 ML223 MT356 MH692 MR222 MU230 MX52 FM691 MD373 MC377 ' +
  'MN976 ME382 MA212 MZ258 MM95 NA264 NR674 NP977 NL31 NZ64 NI505 NE227 NG234 KP850 MK389 NO47 ' +
  'OM968 PK92 PW680 PS970 PA507 PG675 PY595 PE51 PH63 PL48 PT351 QA974 RO40 RU7 RW250 KN1 LC1 VC1 ' +
  'WS685 SM378 ST239 SA966 SN221 RS381 SC248 SL232 SG65 SK421 SI386 SB677 SO252 ZA27 KR82 SS211 ' +
  'ES34 LK94 SD249 SR597 SE46 CH41 SY963 TW886 TJ992 TZ255 TH66 TL670 TG228 TO676 TT1 TN216 TR90 ' +
  'TM993 TV688 UG256 UA380 AE971 GB44 US1 UY598 UZ998 VU678 VA39 VE58 VN84 YE967 ZM260 ZW263';

export interface DiallingCode {
  /** The region's ISO 3166 two-letter code. */
  readonly code: string;
  /** The calling code with its "+", such as "+91". */
  readonly dial: string;
  /** The region's English name, or its code where the platform knows none. */
  readonly name: string;
}

let expanded: readonly DiallingCode[] | undefined;

function regionNames(): (code: string) => string {
  try {
    const names = new Intl.DisplayNames(['en'], { type: 'region', fallback: 'code' });
    return (code) => names.of(code) ?? code;
  } catch {
    return (code) => code;
  }
}

/** The regions of the phone field, by English name; expanded once, on first use. */
export function diallingCodes(): readonly DiallingCode[] {
  if (expanded === undefined) {
    const nameOf = regionNames();
    const collator = new Intl.Collator('en');
    expanded = storedDiallingCodes
      .split(' ')
      .map((entry) => {
        const code = entry.slice(0, 2);
        return { code, dial: `+${entry.slice(2)}`, name: nameOf(code) };
      })
      .sort((a, b) => collator.compare(a.name, b.name));
  }
  return expanded;
}

/** The field rule of a filled phone field: 5 to 15 digits, spaces and hyphens. */
export function isPhoneText(text: string): boolean {
  return /^[\d -]{5,15}$/.test(text);
}

/**
 * The international number sent for the phone field: its digits without leading zeros, after the
 * region's calling code (or alone for a region not in the table); null when no digit is left.
 */
export function phoneNumber(region: string, text: string): string | null {
  const digits = text.replace(/\D/g, '').replace(/^0+/, '');
  if (digits === '') return null;
  const dial = diallingCodes().find((entry) => entry.code === region)?.dial ?? '';
  return dial + digits;
}
