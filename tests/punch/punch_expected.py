# Expected Punch pixels, worked out from the engine formulas in double precision.
# Prints the rows of punch_cases.inc: python3 punch_expected.py > punch_cases.inc
# and, with the argument hud, the HUD curve rows: python3 punch_expected.py hud > punch_hud_cases.inc
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'common'))
from expected import gate_mask, trinity, cushion, settings_row, pixel_case_row  # noqa: E402


PHI=1.618034; IPHI=0.618034
def punch(R,G,B, engine=2, mode=1, gamut=0, punch=0, pivot=0.382, volWidth=0.382, shoulder=0.5, subDens=0.618, satWash=0,
          bandEnable=0, bandHue=0, bandWidth=0.2, bandSoft=0.2, shadowGate=0, highlightGate=1, gateSmoothness=0.2, masterStrength=1):
    eng = engine if engine in (1,2) else 0
    L=max(trinity(R, G, B),1e-6)
    lp={2:0.336,3:0.391,4:0.280}.get(gamut,0)
    n=min(max((L-lp/2)/(1-lp/2),0),1) if lp>0 else L
    b=1
    if bandEnable:
        mx=max(R,G,B); mn=min(R,G,B); d=mx-mn; h=0
        if d>1e-6:
            if mx==R: h=(G-B)/d + (6 if G<B else 0)
            elif mx==G: h=(B-R)/d+2
            else: h=(R-G)/d+4
            h/=6
        dist=abs(h-bandHue)
        if dist>0.5: dist=1-dist
        b=1-min(max((dist-bandWidth/2)/max(bandSoft,0.001),0),1)
    s=punch*((1-shoulder)+(1-min(n,1))*shoulder)
    if eng==2: s*=0.5
    if eng in (1,2): s*=math.exp(-(n-pivot)**2/max(volWidth*0.2,0.01))
    a=s+1; piv=max(pivot,0.01)
    if eng==2:
        dp=max(1-piv,0.01)
        def sub(v):
            dv=max(1-v,1e-6); dn=(dv/dp)**a*dp; return dn+(dn*(1+s)-dn)*(subDens*IPHI*dv**PHI)
        if mode==0:
            f=max(1-sub(L),1e-6)/L; w=[R*f,G*f,B*f]
        else: w=[1-sub(c) for c in (R,G,B)]
    else:
        dens=1/(1+s*subDens*0.6)
        if mode==0:
            Lp=max(L/piv,1e-6)**a*piv*dens; w=[c*Lp/L for c in (R,G,B)]
        else: w=[max(c/piv,1e-6)**a*piv*dens for c in (R,G,B)]
    P=trinity(*w)
    w=[c+(P-c)*satWash for c in w]
    gate=gate_mask(shadowGate, highlightGate, gateSmoothness, n)
    bl=gate*b*masterStrength
    o=[c+(wc-c)*bl for c,wc in zip((R,G,B),w)]
    o=[cushion(v,0.97,0.03) for v in o]
    return [min(max(v,0),1) for v in o]
cases=[
 ("defaults on grey 0.5",(0.5,0.5,0.5),{}),
 ("defaults on white: gate half, knee",(1.0,1.0,1.0),{}),
 ("linear rgb punch 1",(0.2,0.4,0.6),dict(engine=0,mode=1,punch=1)),
 ("linear luma punch 1",(0.2,0.4,0.6),dict(engine=0,mode=0,punch=1)),
 ("volumetric rgb punch 1.5",(0.3,0.35,0.5),dict(engine=1,mode=1,punch=1.5)),
 ("aether luma punch 2",(0.25,0.3,0.2),dict(engine=2,mode=0,punch=2)),
 ("aether rgb punch 2",(0.25,0.3,0.2),dict(engine=2,mode=1,punch=2)),
 ("band passes red",(0.8,0.2,0.1),dict(engine=0,punch=1,bandEnable=1,bandHue=0)),
 ("band rejects cyan",(0.1,0.6,0.6),dict(engine=0,punch=1,bandEnable=1,bandHue=0)),
 ("band soft edge",(0.6,0.45,0.2),dict(engine=0,punch=1,bandEnable=1,bandHue=0,bandWidth=0.1,bandSoft=0.2)),
 ("shadow gate closes",(0.2,0.2,0.2),dict(engine=0,punch=1,shadowGate=0.5,gateSmoothness=0.1)),
 ("highlight gate closes",(0.9,0.9,0.9),dict(engine=0,punch=1,highlightGate=0.5,gateSmoothness=0.1)),
 ("DWG normalises luma",(0.9,0.9,0.9),dict(engine=1,punch=1,gamut=2)),
 ("LogC3",(0.6,0.5,0.4),dict(engine=2,punch=1,gamut=3)),
 ("LogC4",(0.6,0.5,0.4),dict(engine=2,mode=0,punch=1,gamut=4)),
 ("saturation wash 1 at punch 0",(0.8,0.3,0.1),dict(engine=0,satWash=1)),
 ("master strength half",(0.2,0.4,0.6),dict(engine=0,punch=1,masterStrength=0.5)),
 ("knee above 0.97",(1.4,0.98,0.5),dict(engine=0,punch=0,gateSmoothness=0)),
 ("negative clamps to 0",(-0.3,0.5,0.5),dict(engine=0,punch=0)),
 ("pivot 1 stays finite",(0.4,0.5,0.6),dict(engine=2,punch=1,pivot=1)),
 ("engine out of range acts as linear",(0.2,0.4,0.6),dict(engine=7,punch=1)),
 ("grey counts as red for the band",(0.4,0.4,0.4),dict(engine=0,punch=1,bandEnable=1,bandHue=0)),
 ("grey is rejected by a cyan band",(0.4,0.4,0.4),dict(engine=0,punch=1,bandEnable=1,bandHue=0.5)),
 ("band distance wraps around the hue circle",(0.8,0.1,0.3),dict(engine=0,punch=1,bandEnable=1,bandHue=0.05)),
 ("band soft edge on a blue-max hue",(0.2,0.3,0.7),dict(engine=0,punch=1,bandEnable=1,bandHue=0.6667,bandWidth=0.02,bandSoft=0.05)),
 ("mode out of range acts as RGB",(0.2,0.4,0.6),dict(engine=0,mode=3,punch=1)),
 ("colour space out of range is linear light",(0.9,0.9,0.9),dict(engine=1,punch=1,gamut=7)),
 ("Rec.709 luma above 1 is not clamped",(1.6,1.3,0.3),dict(engine=0,punch=2,gateSmoothness=1)),
 ("DWG clamps the same luma to 1",(1.6,1.3,0.3),dict(engine=0,punch=2,gateSmoothness=1,gamut=2)),
 ("volumetric luma: Gaussian about pivot 0, power about 0.01",(0.3,0.35,0.5),dict(engine=1,mode=0,punch=1,pivot=0)),
 ("aether luma above white",(1.2,1.1,0.9),dict(engine=2,mode=0,punch=1)),
 ("dark pixel on the default gates",(0.02,0.03,0.01),dict(engine=0,punch=2)),
 ("master strength 0 keeps the source, then knee and clamp",(1.2,0.5,-0.1),dict(engine=2,punch=2,masterStrength=0)),
 ("saturation wash after the aether rgb core",(0.6,0.5,0.3),dict(engine=2,mode=1,punch=1,satWash=0.5)),
 ("full shoulder",(0.7,0.6,0.5),dict(engine=0,punch=2,shoulder=1)),
 ("pivot 1 in aether luma stays finite",(0.4,0.5,0.6),dict(engine=2,mode=0,punch=1,pivot=1)),
]

# HUD curve of a 1920 x 1080 frame: box side 160, margin 60, left column 1700, top
# row 860 counted from the top. For one column, the rows (counted upward from the
# bottom row) drawn white, where |ny - curve| < 0.015.
def hud_curve(nx, engine=2, punch=0, pivot=0.382, volWidth=0.382, shoulder=0.5, subDens=0.618, **_):
    eng = engine if engine in (1,2) else 0
    piv=max(pivot,0.01)
    ps=punch*((1-shoulder)+(1-nx)*shoulder)
    if eng==2: ps*=0.5
    if eng!=0: ps*=math.exp(-(nx-pivot)**2/max(volWidth*0.2,0.01))
    if eng==2:
        ds=max(1-nx,1e-6); dpv=max(1-piv,0.01)
        dp=(ds/dpv)**(ps+1)*dpv
        dp=dp+(dp*(1+ps)-dp)*(subDens*IPHI*ds**PHI)
        return 1-dp
    return max(nx/piv,1e-6)**(ps+1)*piv/(1+ps*subDens*0.6)
def hud_white_rows(x, **kw):
    W,H=1920,1080; bh=int(160*W/1920); mg=int(60*W/1920); bx=W-mg-bh; bys=H-mg-bh
    c=hud_curve((x-bx)/bh, **kw); rows=[]
    for pY in range(bys,bys+bh+1):
        d=abs((bys+bh-pY)/bh-c)-0.015
        assert abs(d)>5e-5, "too close to the line's edge for float arithmetic"
        if d<0: rows.append(H-1-pY)
    rows.sort()
    assert rows==list(range(rows[0],rows[-1]+1))
    return rows[0],rows[-1]
hud_cases=[
 ("linear punch 0 draws the diagonal",dict(engine=0,punch=0),1780),
 ("linear punch 1",dict(engine=0,punch=1),1740),
 ("linear punch 1, upper half",dict(engine=0,punch=1),1800),
 ("volumetric punch 2 near the pivot",dict(engine=1,punch=2),1761),
 ("volumetric punch 2, left",dict(engine=1,punch=2),1730),
 ("volumetric punch 2, right",dict(engine=1,punch=2),1790),
 ("aether punch 2",dict(engine=2,punch=2),1780),
 ("aether punch 2, right",dict(engine=2,punch=2),1820),
 ("aether pivot 1 stays finite",dict(engine=2,punch=1,pivot=1),1858),
 ("engine out of range draws the linear curve",dict(engine=7,punch=1),1740),
 ("negative engine draws the linear curve",dict(engine=-1,punch=1),1740),
]
if sys.argv[1:]==["hud"]:
    for name,kw,x in hud_cases:
        lo,hi=hud_white_rows(x,**kw)
        print('  {"%s", {%s}, %d, %d, %d},' % (name, settings_row(kw, repr), x, lo, hi))
    sys.exit(0)
for name,px,kw in cases:
    print(pixel_case_row(name, px, kw, punch(*px, **kw), repr))
