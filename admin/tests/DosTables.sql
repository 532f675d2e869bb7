-- A small DOS-era source: location, unit, item and party masters, their screen definitions, a pick list, two transactions.
CREATE TABLE LOCMAST (L_No INTEGER, L_Name TEXT);
INSERT INTO LOCMAST VALUES (1, 'Main store');
INSERT INTO LOCMAST VALUES (2, 'Yard');
CREATE TABLE UNITMAST (U_No INTEGER, U_Name TEXT);
INSERT INTO UNITMAST VALUES (1, 'kg');
INSERT INTO UNITMAST VALUES (2, 'm');
CREATE TABLE ITMAST1 (It_Code TEXT, It_Name TEXT, GRORIT TEXT, M_DEL BOOLEAN, M_LEVL INTEGER, Rate NUMERIC, It_No INTEGER);
INSERT INTO ITMAST1 VALUES ('G01', 'Metals', 'GROUP', 0, 1, 0, 1);
INSERT INTO ITMAST1 VALUES ('I02', 'Copper wire', 'ITEM', 0, 2, 12.5, 12);
INSERT INTO ITMAST1 VALUES ('I01', 'Steel rod', 'ITEM', 0, 2, 7.25, 11);
INSERT INTO ITMAST1 VALUES ('I03', 'Old rod', 'ITEM', 1, 2, 1, 13);
INSERT INTO ITMAST1 VALUES ('G02', 'Gone group', 'GROUP', 1, 1, 0, 2);
CREATE TABLE ITMAST2 (It_Code TEXT, RecNo INTEGER, LN_SL2 INTEGER, Loc TEXT, Qty NUMERIC, It_No INTEGER, Ln_No INTEGER);
INSERT INTO ITMAST2 VALUES ('I01', 1, 0, 'Store', 3, 11, 101);
INSERT INTO ITMAST2 VALUES ('I02', 1, 0, 'Yard', 9, 12, 102);
CREATE TABLE PrtMast1 (P_Code TEXT, P_Name TEXT, R_DEL TEXT, P_No INTEGER);
INSERT INTO PrtMast1 VALUES ('P2', 'Brook Ltd', '0', 2);
INSERT INTO PrtMast1 VALUES ('P1', 'Anvil & Co', NULL, 1);
INSERT INTO PrtMast1 VALUES ('P3', 'Closed Ltd', '1', 3);
-- The screen definitions: the party screen in one frame (a field named like reserved words, a formula over later
-- fields by name and by Fix_Id, a hidden field, a pick list, a name that is no identifier), the item screen with its browse grid.
CREATE TABLE Prt_Mast (FRAME_NO INTEGER, ORD_NO INTEGER, BROW_TYPE TEXT, DELETED BOOLEAN, FLD_NAME TEXT, Fix_Id TEXT,
  Fld_Desc TEXT, Data_Type TEXT, Width INTEGER, Decimal INTEGER, EMPTY_FLG TEXT, SHOW BOOLEAN, Formula TEXT,
  POST_FUNC TEXT, PRE_FUNC TEXT, WINDOW_ID TEXT);
INSERT INTO Prt_Mast VALUES (1, 1, '', 0, 'P_CODE', 'F1', 'Party code', 'C', 10, 0, 'False', 1, '', '', '', '');
INSERT INTO Prt_Mast VALUES (1, 2, '', 0, 'P_NAME', 'F2', 'Party name', 'C', 40, 0, 'True', 1, '', '', '', '');
INSERT INTO Prt_Mast VALUES (1, 3, '', 0, 'CLASS', 'F3', 'Class', 'c', 5, 0, 'True', 1, '', ' postwnd ', '', 'W1');
INSERT INTO Prt_Mast VALUES (1, 4, '', 0, 'NET', 'F4', 'Net amount', 'N', 12, 2, 'False', 1, 'GROSS-F6', '', '', '');
INSERT INTO Prt_Mast VALUES (1, 5, '', 0, 'GROSS', 'F5', 'Gross', 'N', 12, 2, 'True', 1, '', '', '', '');
INSERT INTO Prt_Mast VALUES (1, 6, '', 0, 'DISC', 'F6', 'Discount', 'N', 12, 2, 'True', 0, '', '', '', '');
INSERT INTO Prt_Mast VALUES (1, 7, '', 0, 'AREA', 'F7', 'Area', 'C', 20, 0, 'True', 1, '', '', 'PreParty', '');
INSERT INTO Prt_Mast VALUES (1, 8, 'x', 0, 'P_OLD', 'F8', 'Old', 'C', 20, 0, 'True', 1, '', '', '', '');
INSERT INTO Prt_Mast VALUES (1, 9, '', 0, 'NOTE-1', 'F9', 'Note', 'C', 30, 0, 'True', 1, '', '', '', '');
CREATE TABLE Master (FRAME_NO INTEGER, ORD_NO INTEGER, BROW_TYPE TEXT, DELETED BOOLEAN, FLD_NAME TEXT, Fix_Id TEXT,
  Fld_Desc TEXT, Data_Type TEXT, Width INTEGER, Decimal INTEGER, EMPTY_FLG TEXT, SHOW BOOLEAN, Formula TEXT,
  POST_FUNC TEXT, PRE_FUNC TEXT, WINDOW_ID TEXT);
INSERT INTO Master VALUES (1, 1, '', 0, 'IT_CODE', 'I1', 'Item code', 'C', 10, 0, 'False', 1, '', '', '', '');
INSERT INTO Master VALUES (1, 2, 'x', 0, 'IT_NOTE', 'I2', 'Note', 'C', 10, 0, 'True', 1, '', '', '', '');
INSERT INTO Master VALUES (1, 3, '', 1, 'IT_OLD', 'I3', 'Old', 'C', 10, 0, 'True', 1, '', '', '', '');
INSERT INTO Master VALUES (1, 4, '', 0, '_X', 'I4', 'Work', 'C', 10, 0, 'True', 1, '', '', '', '');
INSERT INTO Master VALUES (2, 1, 'h', 0, 'QTY', 'I5', 'Quantity', 'N', 10, 3, 'True', 1, '', 'POSTITEM', '', '');
INSERT INTO Master VALUES (2, 2, 'H', 0, ' v_meth ', 'I6', 'Valuation', 'C', 4, 0, 'True', 1, '', '', '', '');
CREATE TABLE WNDFILE (WID TEXT, WVALUE TEXT);
INSERT INTO WNDFILE VALUES ('W1', 'FIFO');
CREATE TABLE INVTRAN1 (RECNO INTEGER, TRAN_TYPE TEXT, TDEL BOOLEAN, Doc_No TEXT);
INSERT INTO INVTRAN1 VALUES (1, 'SI', 0, 'S-1');
CREATE TABLE INVTRAN2 (LN_SL2 INTEGER, Doc_No TEXT, It_Code TEXT, Qty NUMERIC);
INSERT INTO INVTRAN2 VALUES (1, 'S-1', 'I01', 4);
INSERT INTO INVTRAN2 VALUES (2, 'S-1', 'I02', 6);
