# Expected Punch pixels, worked out from the engine formulas in double precision.
# Prints the rows of punch_cases.inc: python3 punch_expected.py > punch_cases.inc
import math
PHI=1.618034; IPHI=0.618034
def q(lo,hi,v):
    s=max(hi-lo,0.0001); t=min(max((v-lo)/s,0),1); return t*t*t*(t*(t*6-15)+10)
def punch(R,G,B, engine=2, mode=1, gamut=0, punch=0, pivot=0.382, volWidth=0.382, shoulder=0.5, subDens=0.618, satWash=0,
          bandEnable=0, bandHue=0, bandWidth=0.2, bandSoft=0.2, shadowGate=0, highlightGate=1, gateSmoothness=0.2, masterStrength=1):
    eng = engine if engine in (1,2) else 0
    L=max(0.236*R+0.618*G+0.146*B,1e-6)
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
    P=0.236*w[0]+0.618*w[1]+0.146*w[2]
    w=[c+(P-c)*satWash for c in w]
    gate=q(shadowGate-gateSmoothness,shadowGate+gateSmoothness,n)*(1-q(highlightGate-gateSmoothness,highlightGate+gateSmoothness,n))
    bl=gate*b*masterStrength
    o=[c+(wc-c)*bl for c,wc in zip((R,G,B),w)]
    def knee(v):
        if v>0.97:
            d=(v-0.97)/0.03; return 0.97+0.03*d/(1+d)
        return v
    o=[knee(v) for v in o]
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
]
for name,(r,g,b),kw in cases:
    o=punch(r,g,b,**kw)
    print('  {"%s", {%r, %r, %r}, {%s}, {%.7ff, %.7ff, %.7ff}},' % (name, r,g,b, ", ".join('{"%s", %r}'%(k,v) for k,v in kw.items()), o[0],o[1],o[2]))
