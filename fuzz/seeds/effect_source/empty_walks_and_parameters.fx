// Bodies walked to nothing, many parameters, an escaped string used often.
#define F(x) x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x
F()
F()
F()
F()
F()
F()
F()
F()
F()
F()
F()
F()
F()
F()
F()
F()
F()
F()
F()
F()
F()
F()
F()
F()
F()
F()
F()
F()
F()
F()
F()
F()
F()
F()
F()
F()
F()
F()
F()
F()
#define P(a) a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a ## a
P() P(1)
#define G(p0,p1,p2,p3,p4,p5,p6,p7,p8,p9,p10,p11,p12,p13,p14,p15,p16,p17,p18,p19,p20,p21,p22,p23,p24,p25,p26,p27,p28,p29,p30,p31,p32,p33,p34,p35,p36,p37,p38,p39,p40,p41,p42,p43,p44,p45,p46,p47,p48,p49,p50,p51,p52,p53,p54,p55,p56,p57,p58,p59,p60,p61,p62,p63,p64,p65,p66,p67,p68,p69,p70,p71,p72,p73,p74,p75,p76,p77,p78,p79,p80,p81,p82,p83,p84,p85,p86,p87,p88,p89,p90,p91,p92,p93,p94,p95,p96,p97,p98,p99) p99 p0 p50
float G(v0,v1,v2,v3,v4,v5,v6,v7,v8,v9,v10,v11,v12,v13,v14,v15,v16,v17,v18,v19,v20,v21,v22,v23,v24,v25,v26,v27,v28,v29,v30,v31,v32,v33,v34,v35,v36,v37,v38,v39,v40,v41,v42,v43,v44,v45,v46,v47,v48,v49,v50,v51,v52,v53,v54,v55,v56,v57,v58,v59,v60,v61,v62,v63,v64,v65,v66,v67,v68,v69,v70,v71,v72,v73,v74,v75,v76,v77,v78,v79,v80,v81,v82,v83,v84,v85,v86,v87,v88,v89,v90,v91,v92,v93,v94,v95,v96,v97,v98,v99);
#define S "\n escaped \t string"
string s = S S S S;
#if F() 1
float v;
#endif
