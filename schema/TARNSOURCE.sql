-- The template database "TARNSOURCE.mdb": the company list and every system and design table a new company
-- starts with. Written in the Access DDL that SqlDialect maps: Text(n)/Memo are case-insensitive text, the
-- tree-order columns compare by character code (COLLATE BINARY), Double holds identifiers and keys, Integer
-- counts and positions, Date ISO text. One statement per ";" at a line end. Later tables are added below.

-- Company list of the installation (read through the company connections as TARNSOURCE.COMPANY).
CREATE TABLE COMPANY (COMPANYID Text(15), COMPANYNAME Text(80), FINYRST Date, FINYRED Date, projectid Text(255));

-- Company settings and defaults.
CREATE TABLE CONTROL (controlid Double PRIMARY KEY, siteno Double, newgen Text(1), millions Text(1),
  basecurrencyid Double, finyrst Date, finyred Date, afinyrst Date, afinyred Date, companyname Text(80),
  dbrep Text(2), crrep Text(2), verno Text(10), reqrte Text(10), companyid Text(15), dateformat Text(15),
  yearendvchid Double, countryh Text(50), CID Text(10), STATEDATE Date, CENTRALDATE Date, DUALFINYRST Date,
  DUALFINYRED Date, DUALFINYEAR Text(1), BASECURRENCYID2 Double, ADDRESS1 Text(100), ADDRESS2 Text(100),
  CITY Text(50), STATE Text(50), PHONE1 Text(50), FAX1 Text(50), DBANKNAME Text(50), COUNTRY Text(50),
  EMAIL Text(50), WEBSITE Text(50), STATETAXNO Text(25), CENTRALTAXNO Text(25), PANNO Text(25), EXCISENO Text(25),
  PFNO Text(25), ESINO Text(25), PTAXNO Text(25), ESIAPPLICABLE Text(1), PFAPPLICABLE Text(1), PTAXAPPLICABLE Text(1));
CREATE TABLE CURRENCY (currencyid Double PRIMARY KEY, maincurr Text(30), subcurr Text(30), curdecimal Integer,
  currid Double, siteno Double, controlid Double, Country Text(50), currep Text(20), symbol Text(10), subsymbol Text(10));
-- Exchange rates: one row per currency, date and rate recorded.
CREATE TABLE CRATE (crateid Double PRIMARY KEY, currid Double, ratedt Date, currencyid Double, exrate Double,
  Currname Text(30), modifiedon Date);
-- The account master is a tree: path id (two characters of codes 1 to 255 per level, compared by code), level,
-- parent and ancestors (MPARENTk holds the ancestor at level k), sibling flags, last child, descendant count,
-- status ("a" account, "g" group), statement side, order, the tree window's flags and the standard columns of a
-- document's main table.
CREATE TABLE MASTER (MASTERID Double PRIMARY KEY, NATIVECURRENCY Double, SLN Double, MODIFIEDON Date, MONTHNO Text(6),
  MNAME Text(100), MTREEID Text(255) COLLATE BINARY, MLEVEL Integer, MPARENT Double,
  MPARENT1 Double, MPARENT2 Double, MPARENT3 Double, MPARENT4 Double, MPARENT5 Double, MPARENT6 Double, MPARENT7 Double,
  MPARENT8 Double, MPARENT9 Double, MPARENT10 Double, MPARENT11 Double, MPARENT12 Double, MPARENT13 Double, MPARENT14 Double,
  MPARENT15 Double, MPARENT16 Double, MPARENT17 Double, MPARENT18 Double, MPARENT19 Double,
  MNSIBBLESTR Text(20), MLCHILD Double, MNOOFCHILD Integer, MSTATUS Text(1), MALIE Text(1), HBORDER Integer,
  DISPLAYINREPORTS Text(1), VBID Double, VPID Double, canadd Text(1), candelete Text(1), canmove Text(1),
  KorvexDoc Text(1), Approval Double, ApprovalStatus Text(1), MaxApproved Double, Cancel Text(1), T1Sourceid Double,
  LaTemplateid Double, opttransid Text(5), UserName Text(30), SiteNo Integer,
  MID Double, MOPBAL Double, MNOPBAL Double, MLOPBAL Double, MDEBIT Double, MCREDIT Double, MNDEBIT Double,
  MNCREDIT Double, mcandelete Text(1), mcanmove Text(1), mcanmodify Text(1), mcanadd Text(1), MCATEGORY Text(20),
  MTBSTATUS Text(1), MGROUPID Double, MBPSTATUS Text(1), MBPORDER Integer, MLSTATUS Text(1), MLEDCONS Text(1),
  MCFSTATUS Text(1));
CREATE TABLE PRODCONTROL (country Integer);
CREATE TABLE DUAL (DUMMY Text(1));

-- Workstations: connection numbers and record locks.
CREATE TABLE CONNECTINFO (ConnectNo Integer PRIMARY KEY, LastNumber Double, LastUpdated Date, active Text(1),
  retired Text(1), claimtoken Text(40));
CREATE TABLE RECORDLOCKS (lockno Double, tablerecord Text(255) UNIQUE, connectno Integer, lockedon Date);

-- Users and the menu tree.
CREATE TABLE KORVEXUSERS (KorvexUsersid Double PRIMARY KEY, UserName Text(50), Enabled Text(1), UserPassword Text(255),
  NodeLevel Integer, Position Integer, ParentUserName Text(50));
CREATE TABLE KORVEXFUNCTIONS (KorvexFunctionsId Double PRIMARY KEY, ParentId Double, Caption Text(100), NodeType Text(20),
  LinkId Text(30), Transid Text(5), Querymasterid Double, OptionType Text(30), MenuItem Text(1),
  TreeOrder Text(255) COLLATE BINARY, CTreeOrder Text(255) COLLATE BINARY, Hidden Text(5), FROMLIBRARY Text(1),
  UserPermissions Memo, DisableParent Memo, pwidth Double, CanBeDeleted1 Text(1), CanBeDeleted2 Text(1),
  CheckSum Integer, name Text(50), FontColor Text(20), FontName Text(50), FontSize Integer, FontStrikeout Text(1),
  Fontunderline Text(1), Fontitalic Text(1), Fontbold Text(1), SYSTEMBUTTON Text(1), GROUPID Text(50));
CREATE TABLE FROMLISTVALUES (FromListValueid Double, TransType Text(5), Name Text(50), FromListValue Text(255));

-- Designer.
CREATE TABLE CONSTMASTER (VARNAME Text(50), VARVALUE Text(255));
CREATE TABLE LIBTREE (NODEID Double PRIMARY KEY, PARENTNODEID Double, ISGROUP Text(1), CAPTION Text(100), NODELEVEL Integer,
  USERNAME Text(50), DESCRIPTION Memo);

-- Document screen definitions.
CREATE TABLE TRANSDEFMASTER (TransDefMasterid Double, Transid Text(5), TransDesc Text(100), TrackChanges Text(1),
  FrameNames Memo, TableName Memo, AsGrids Memo, FrameCount Integer, StoreClass Text(30), NoChange Text(1),
  SubTypeField Text(64), SaveControlField Text(64), DeleteControlField Text(64), EdocType Text(1),
  CanAddFrames1 Text(1), CanAddFrames2 Text(1), System Text(1), CheckSum Integer, UserDefined Text(1), GROUPID Text(50),
  docdatefield Text(64));
-- A document is known by its TransId and by its description, so neither may repeat within a library group (a
-- project's own rows have no group; a library holds many projects side by side).
CREATE UNIQUE INDEX TRANSDEFMASTER_TRANSID ON TRANSDEFMASTER (COALESCE(GROUPID, ''), Transid);
CREATE UNIQUE INDEX TRANSDEFMASTER_TRANSDESC ON TRANSDEFMASTER (COALESCE(GROUPID, ''), TransDesc);
CREATE TABLE SPLITMASTER (Splitmasterid Double, Transid Text(5), Ptop Double, Pleft Double, Pheight Double,
  pwidth Double, LeftResizeSplitterid Double, RightResizeSplitterid Double, TopResizeSplitterid Double,
  BottomResizeSplitterid Double, GROUPID Text(50));
CREATE TABLE RESIZESPLIT (ResizeSplitid Double, Transid Text(5), Ptop Double, Pleft Double, Pheight Double,
  Pwidth Double, Horizontal Text(1), GROUPID Text(50));
CREATE TABLE FRAMEDETAILS (FrameDetailsid Double, Transid Text(5), Name Text(50), caption Text(100),
  FrameType Text(20), Tablename Text(64), ASGrid Text(1), FrameOrder Integer, SplitID Double, SplitOrder Integer,
  Color Text(20), System Text(1), CanAddFields1 Text(1), CanAddFields2 Text(1), CanBeDeleted1 Text(1),
  CanBeDeleted2 Text(1), CanAddAutomation Text(1), CheckSum Integer, AutoSize Text(1), GROUPID Text(50));
CREATE TABLE RELATIONDETAILS (Transid Text(5), DetailTable Text(64), MasterTable Text(64), MasterFieldname Text(64), GROUPID Text(50));
CREATE TABLE SUBFORMDEF (SubformDefid Double, Transid Text(5), Name Text(50), FrameNo Integer, InvokeField Text(64),
  InvokeFrame Integer, Width Double, Height Double, [Top] Double, [Left] Double, FrameType Text(20),
  GroupField Text(64), QueryName Text(100), SaveTableName Text(64), CopyColumn Text(64), AllowPartial Text(1),
  InvokeOnChange Text(1), Basedonframe Integer, SaveAllRows Text(1), LinkField Text(64), idField Text(64),
  ValidateColumn1 Text(64), ValidateExprn1 Double, Heading1 Text(100), Heading2 Text(100), ControlExprn Double,
  Alwayspop Text(1), ApplyDesign Text(1), GROUPID Text(50));
CREATE TABLE [PARAMETERS] (Parameterid Double, Transid Text(5), Name Text(64), caption Text(100),
  captionLabel Double, Type Text(1), Width Integer, Decimals Integer, ModeofEntry Text(150), Orders Integer,
  FrameNo Integer, Hidden Text(5), SourceField Text(64), LinkField Text(64), Empty Text(5), KeyField Text(5),
  ReadOnly Text(5), SourceKey Text(5), Exprn Double, SourceTable Text(64), AsGrid Text(5), SaveTableName Text(255),
  SetCarry Text(5), NoDuplicate Text(5), Compnamefield Text(64), suggestive Text(5), ValidateExpr Double,
  VisibleExpr Double, multiline Text(5), Color Text(20), FontColor Text(20), Fontname Text(50), fontsize Integer,
  fontitalic Text(5), fontbold Text(5), fontunderline Text(5), fontstrikeout Text(5), Ptop Double, Pleft Double,
  Pheight Double, Pwidth Double, SGridHeight Double, SGridWidth Double, System Text(1), CanBeDeleted1 Text(1),
  CanBeDeleted2 Text(1), CheckSum Integer, TrackChanges Text(5), ApplyRule Text(5), UpdateParents Text(5),
  MatchFieldType Text(20), FldType Text(20), GROUPID Text(50));
CREATE TABLE LABELDETAILS (LabelDetailId Double, Transid Text(5), Name Text(50), Caption Text(255),
  ParentFrameno Integer, System Text(1), CanBeDeleted1 Text(1), CanBeDeleted2 Text(1), CheckSum Integer,
  Labelid Double, pleft Double, ptop Double, pwidth Double, pheight Double, FontColor Text(20), Fontname Text(50),
  Fontsize Integer, FontStrikeout Text(5), fontunderline Text(5), fontitalic Text(5), Fontbold Text(5), GROUPID Text(50));
-- A script row belongs to a document type (TRANSID), an IView (QUERYMASTERID) or a utility (UTILNAME).
CREATE TABLE EXPRSET (EXPRSETID Double, TRANSID Text(5), EXPRESSION Memo, QUERYMASTERID Double, GROUPID Text(50),
  UTILNAME Text(100));
-- The tool kit's utilities, listed by OrdNo: the name shown (UtilDesc), its description, "T" in HasParam when its
-- script (the EXPRSET row of UTILNAME) has a parameter block between "{start parameters}" and "{end parameters}".
CREATE TABLE utilities (UtilDesc Text(100), Description Memo, HasParam Text(1), OrdNo Integer, utilname Text(100));
CREATE TABLE PURPOSE (PURPOSEID Double, TRANSID Text(5), DEFID Double, PURPOSE Memo, GROUPID Text(50));

-- Header data of the solution-definition printouts (one row), and the row numbers 1, 2, 3, ... that multiply an
-- IView's row into as many printout rows as its definition needs.
CREATE TABLE SDDINFO (COMPANY Text(100), MODULE Text(100), DOCNO Text(50), PREPBY Text(100), PROJECT Text(100),
  PROJECTINCHARGE Text(100));
CREATE TABLE SDDTEMP (RowNumber Integer);

-- IView definitions.
CREATE TABLE QUERYMASTER (QueryMasterid Double, ReportTransid Text(5), QueryName Text(100), QueryHeading1 Text(255),
  QueryHeading2 Text(255), QueryHeading3 Text(255), QUERYFOOTER1 Text(255), QUERYFOOTER2 Text(255),
  QUERYFOOTER3 Text(255), PAGEFOOTER1 Text(255), PAGEFOOTER2 Text(255), PAGEFOOTER3 Text(255),
  TOTALSEPARATOR Text(1), FONTBOLD Text(1), TRAILINGSPACE Integer, GroupField Text(64), GroupFieldId Double,
  SummaryField Text(64), SummaryFieldId Double, CaptionColumn Text(64), Transid Text(5), RecordidColumn Text(64),
  NextQueryname Text(100), Source Text(50), PaperSize Integer, Orientation Integer, PaperSizeNew Text(30),
  OrientationNew Text(30), NoOfCopies Integer, FontName Text(50), FontSize Integer, factor Text(20),
  FilterExprn Double, ShowWithRecord Text(1), LinesPerPage Integer, GRAPHICMODE Text(1), ONDOUBLECLICK Integer,
  ABSCHECK Text(1), REPORTSTYLE Text(1), HEADINGLINESPACE Text(1), LINESPACE Text(1), GrandTotal Text(1),
  PrintPageTotal Text(1), PrintLogo Text(1), CondensedMode Text(1), [TOP] Double, BOTTOM Double, PLEFT Double,
  PRIGHT Double, PHEIGHT Double, PWIDTH Double, SHOWDIALOG Text(1), AlwaysgetParam Text(1), RowSeparator Text(1),
  BuildSQL Text(1), GROUPID Text(50));
CREATE TABLE QUERYSQL (QuerySQLid Double, QueryMasterid Double, QueryName Text(100), SQLText Memo,
  RelationField Text(255), ForParams Text(1), SQLOrder Integer, FunctionSQL Text(1), UtilSQL Text(1),
  TreeQuery Text(1), PrimaryField Text(64), SecondaryField Text(64), GROUPID Text(50));
CREATE TABLE QUERYCOLS (QueryColsid Double, TransId Text(5), QueryMasterid Double, QuerySQLid Double,
  ColumnName Text(64), ColumnNo Integer, DataType Text(1), ColumnHeading Text(255), Width Integer, Decimals Integer,
  APPLYCOMMA Text(1), SystemField Text(1), CondExpr Text(1), Exprid Double, RunningTotal Text(1), DisplayTotal Text(1),
  Hidden Text(1), RuntimeValue Text(1), ApplySum Text(1), NoRepeat Text(1), Setfactor Text(1), Colour Text(20),
  FontName Text(50), FontColor Text(20), FontSize Integer, FontBold Text(1), FontItalic Text(1),
  FontUnderLine Text(1), FontStrikeOut Text(1), colseparator Text(1), ALIGNMENT Text(1), DisplayExprn Double,
  ComputePost Text(1), Exprfield Text(1), ZeroOff Text(1), FldType Text(20), GROUPID Text(50));
CREATE TABLE QUERYPARAMS (QueryParamsid Double, QueryMasterid Double, ParamName Text(64), ParamType Text(1),
  Decimals Integer, ModeOfEntry Text(150), SourceField Text(64), SourceTable Text(64), ParentField Text(64),
  ParamsSQLId Double, ParamValue Memo, MultiSelect Text(1), Exprid Double, ValidateExpr Double, Hidden Text(1),
  DynamicParam Text(1), ParamCaption Text(100), paramsorder Integer, SaveValue Text(1), NonQueryParam Text(1), GROUPID Text(50));
CREATE TABLE QUERYSUBTOTALS (QuerySubtotalsid Double, QueryMasterid Double, TotalColumn Text(64),
  TotalColumnCaption Text(100), HeadingCaption Text(255), FooterCaption Text(255), CaptionColumn Text(64),
  LineSeperator Text(1), LineSpace Text(1), PageSkip Text(1), PrintBalance Text(1), OpCaption Text(100),
  ClCaption Text(100), BlockID Text(20), TotalOrder Integer, GROUPID Text(50));
CREATE TABLE QUERYBALANCEDEF (QueryBalanceDefid Double, QueryMasterid Double, QueryColsid Double,
  QuerySubTotalsid Double, OPExprn Double, CLExprn Double, ColumnName Text(64), BlockID Text(20), TotalNo Integer, GROUPID Text(50));
CREATE TABLE QUERYTEMPTABLE (QUERYTEMPTABLEID Double, QUERYMASTERID Double, TEMPTABLENAME Text(64), GROUPID Text(50));
CREATE TABLE LOADVIEWDEF (LoadViewId Double, QueryMasterid Double, Columnname Text(64), ColumnValue Text(255),
  ButtonCaption Text(100), QueryName Text(100), QueryType Text(20), GROUPID Text(50));
CREATE TABLE SELECTEDVALUES (SelectedId Double, QueryMasterid Double, ParamName Text(64), GROUPID Text(50));
CREATE TABLE QUERYUPDATE (QUERYUPDATEID Double, QueryMasterId Double, Query Memo, Priority Integer, GROUPID Text(50));
CREATE TABLE QUERYEXPRESSIONS (QUERYEXPRESSIONSID Double PRIMARY KEY, QUERYMASTERID Double, EXPRESSIONNAME Text(100),
  COLNAME Text(64), OPERATOR Text(20), VALUEONE Text(255), VALUETWO Text(255), "JOIN" Text(3), EXPRESSION Memo, GROUPID Text(50));
-- The chart of an IView: the grid columns of its categories, values and series, and every setting of the chart
-- window, one row each per IView.
CREATE TABLE KORVEXGRAPHCOLS (QUERYMASTERID Double PRIMARY KEY, XAxisColumn Text(255), YAxisColumn Text(255),
  GroupByColumn Text(255), FilterColumn Text(255));
CREATE TABLE KORVEXGRAPHSETTING (QueryMasterID Double PRIMARY KEY, GraphStyle Integer, BarStyle Text(255),
  BarPosition Integer, BottomAxis Integer, LeftAxis Integer, Rotation Integer, DValue Integer, XLabelAngle Integer,
  HorizontalLines Integer, VerticalLines Integer, ShowLegend Integer, View3D Integer, Marks Integer,
  LegendPosition Integer, LegendValues Integer, MarkStyle Integer, PieCircled Integer, PiePattern Integer,
  FormHeight Integer, FormWidth Integer, FormTop Integer, FormLeft Integer,
  XAxisFSize Integer, XAxisFName Text(50), XAxisFBold Integer, XAxisFItallic Integer,
  XAxisFUnderline Integer, XAxisFST Integer, XAxisFColor Text(20),
  XCaptionFSize Integer, XCaptionFName Text(50), XCaptionFBold Integer, XCaptionFItallic Integer,
  XCaptionFUnderline Integer, XCaptionFST Integer, XCaptionFColor Text(20),
  YAxisFSize Integer, YAxisFName Text(50), YAxisFBold Integer, YAxisFItallic Integer,
  YAxisFUnderline Integer, YAxisFST Integer, YAxisFColor Text(20),
  YCaptionFSize Integer, YCaptionFName Text(50), YCaptionFBold Integer, YCaptionFItallic Integer,
  YCaptionFUnderline Integer, YCaptionFST Integer, YCaptionFColor Text(20),
  TitleFSize Integer, TitleFName Text(50), TitleFBold Integer, TitleFItallic Integer,
  TitleFUnderline Integer, TitleFST Integer, TitleFColor Text(20),
  LegendFSize Integer, LegendFName Text(50), LegendFBold Integer, LegendFItallic Integer,
  LegendFUnderline Integer, LegendFST Integer, LegendFColor Text(20),
  BarColor Text(20), LineColor Text(20), AreaColor Text(20), XCaption Text(255), YCaption Text(255), Title Text(255),
  LegendDrawing Integer, LegendTextStyle Integer, HorizLineWidth Integer, HorizLineColor Text(20),
  VertLineWidth Integer, VertLineColor Text(20), PieRotationSpeed Integer, InvertYAxis Integer, InvertXAxis Integer,
  ShowToolBar Integer, ShowSettingBar Integer, HLineStyle Integer, VLineStyle Integer, FormBorderStyle Integer);

-- Field side tables and automation maps.
CREATE TABLE INPUTSQL (InputSqlId Double, TransId Text(5), FieldName Text(64), SqlText Memo, BuildSQL Text(1),
  RefreshOnSave Text(1), AutoSelect Text(1), TargetFrame Integer, Options Memo, QUERYMASTERID Double,
  PARAMFIELDS Memo, GROUPID Text(50));
-- Numbering commands of the result window, found by the menu entry's caption: the document table and column that
-- get the numbers, the series table's id column (the series table is its name without "id"), and whether the user
-- picks the series from a list (the INPUTSQL row of transid "a_sq" and the caption) or each row names its own.
CREATE TABLE NUMBERGENDEF (buttoncaption Text(100), updatetable Text(64), updatefield Text(64), seqidcolumn Text(64),
  ALLOWSELECTION Text(1));
CREATE TABLE SEQUENCE (Sequenceid Double PRIMARY KEY, TransType Text(5), Prefix Text(20), FieldName Text(64),
  ActiveSequence Text(1), Description Text(100), LastNo Double, GROUPID Text(50));
CREATE TABLE TRACKFIELDS (Transid Text(5), FieldName Text(64), GROUPID Text(50));
CREATE TABLE OPTSTRUCTMAP (OptStructMapid Double, Transid Text(5), OptionName Text(100), FieldName Text(64),
  FrameNo Integer, OptTransid Text(5), GROUPID Text(50));
CREATE TABLE DOSTOKORVEXMAP (DosTransType Text(10), MT Text(10), KorvexTransId Text(5), DosFieldName Text(64),
  DosPhyfieldName Text(64), DosTableName Text(64), KorvexFieldName Text(64), KorvexTableName Text(64),
  SystemMap Text(1), IdMap Text(1), EXTRAMAP Text(1));
CREATE TABLE SEARCHDETAILS (SearchDetailsId Double, ButtonName Text(64), TransId Text(5), SearchCaption Text(100),
  FieldName Text(64), SearchQuery Memo, FieldCaption Text(100), ModeOfEntry Text(150), SourceField Text(64),
  SourceTable Text(64), DataType Text(1), GROUPID Text(50));
CREATE TABLE UPDATEDETAILS (Updatedetailsid Double, Transid Text(5), MasterFieldName Text(64),
  DetailFieldName Text(64), MasterTable Text(64), UpdateType Text(10), MasterSearchField Text(64), Masterid Text(5),
  MasterLinkField Text(64), TreeUpdate Text(1), ControlField Text(64), name Text(50), ParentFrameno Integer,
  System Text(1), CanBeDeleted1 Text(1), CanBeDeleted2 Text(1), CheckSum Integer, pleft Double, ptop Double,
  pheight Double, pwidth Double, GROUPID Text(50));
CREATE TABLE FILLGRID (FillGridiD Double, TransiD Text(5), Name Text(50), ParentFrameno Integer,
  FromKorvexQuery Text(100), TargetFrameNo Integer, SourceFrameNo Integer, MultiSelect Text(1), AutoShow Text(1),
  System Text(1), CanBeDeleted1 Text(1), CanBeDeleted2 Text(1), CheckSum Integer, ptop Double, pheight Double,
  pleft Double, pwidth Double, GroupField Text(64), GROUPID Text(50));
CREATE TABLE SQLGRIDMAP (SQLGridmapid Double, OptionName Text(50), Transid Text(5), SourceFieldName Text(64),
  TargetfieldName Text(64), CollateType Text(20), GROUPID Text(50));
CREATE TABLE BULKPOSTDEF (BulkPostDefid Double, DefinitionName Text(50), Transid Text(5), GroupField Text(64),
  DetailGroupfield Text(64), TargetTransid Text(5), Frameno Integer, GROUPID Text(50));
CREATE TABLE BulkPostMap (BulkPostMapid Double, BulkPostDefid Double, SourceField Text(64), TargetField Text(64),
  MapToId Text(1), GROUPID Text(50));
CREATE TABLE MATCHDEF (QueryMasterId Double, MatchDefid Double, MatchName Text(50), Heading1 Text(100),
  Heading2 Text(100), Transid Text(5), ControlField Text(64), ValidateField1 Text(64), ValidateField2 Text(64),
  FrameNo Integer, ParentFrameno Integer, MatchTransid Text(5), IdField Text(64), DateFieldName Text(64),
  AutoShow Text(1), System Text(1), CanBeDeleted1 Text(1), CanBeDeleted2 Text(1), CheckSum Integer, ptop Double,
  pleft Double, pwidth Double, pheight Double, GROUPID Text(50));
CREATE TABLE MATCHRELATION (MatchRelationid Double, Matchdefid Double, Transid Text(5), SourceField Text(64),
  TargetField Text(64), GROUPID Text(50));
CREATE TABLE LINKENTRYDOC (LinkentryDocid Double, LinkdefName Text(50), SourceTransid Text(5),
  TargetTransid Text(5), ParentFrameno Integer, CompanyFieldName Text(64), ControlFieldName Text(64),
  Selected Text(1), ActualBasedonFrame Integer, BasedonFrame Integer, System Text(1), CanBeDeleted1 Text(1),
  CanBeDeleted2 Text(1), CheckSum Integer, pleft Double, ptop Double, pwidth Double, pheight Double, GROUPID Text(50));
CREATE TABLE LINKENTRYDOCDETAIL (LinkEntryDocDetailid Double, LinkEntryDocid Double, SourceTransid Text(5),
  MatchToID Text(5), SourceFieldName Text(64), SourceRowNo Integer, TargetFieldName Text(64), TargetRowno Integer,
  FieldValue Text(255), FieldIDValue Text(255), GroupfieldName Text(64), ControlFieldname Text(64), RowOrder Integer, GROUPID Text(50));

-- Approvals, per-user field control, expressions.
CREATE TABLE APPROVALDEF (APPROVALDEFID Double, USERINFOID Double, TRANSID Text(5), NAME Text(50), LEVELNO Integer,
  APPROVALCONDITION Double);
CREATE TABLE OPERATIONDEF (OPERATIONDEFID Double, APPROVALDEFID Double, OPERATIONTYPE Text(1), TRANSID Text(5),
  DEFINITIONID Double);
CREATE TABLE ENTRYDOCCONTROL (TransId Text(5), UserId Double, EntryDocControlId Double, FieldName Text(64),
  FrameName Text(50), FrameNo Integer, ReadOnly Text(1), Visible Text(1));
CREATE TABLE REPEXPR (Exprid Double, Transid Text(5), Expression Memo, GROUPID Text(50));
-- Entry templates: one row per field value (grid fields: per row) of a named template of a document type.
CREATE TABLE TEMPLATEDEF (TemplateDefId Double PRIMARY KEY, Name Text(30), TransId Text(5), FieldName Text(64),
  RowNo Integer, FieldValue Memo, Exprn Integer);
-- Drafts of unfinished entries: the name and the lines of field values.
CREATE TABLE FNMK_TEMPTABLE (TEMPFILENAME Text(100) PRIMARY KEY, FIELDVALUES Memo);
-- Pictures of documents: one row per picture control, keyed by the document's main record id.
CREATE TABLE [IMAGE] (RECORDID Double, EXTENSION Text(4), TRANSID Text(5), FIELDNAME Text(64), [IMAGE] LongBinary);
CREATE INDEX IMAGE_RECORDID ON [IMAGE] (RECORDID);
-- Properties of a document ("TStruct") and of its fields ("Field", by name): lines of key=value.
CREATE TABLE StructProps (Transid Text(5), proptype Text(20), name Text(64), properties Memo, GROUPID Text(50));

-- Stock movements: one row per receipt ("p") or issue ("m") of an item, read by the stock valuation in the order
-- DOCDATE, PLUSORMINUS descending, DOCTIME, STOCKVALUEID.
CREATE TABLE STOCKVALUE (STOCKVALUEID Double PRIMARY KEY, ITEMID Double, DOCDATE Date, DOCTIME Date,
  PLUSORMINUS Text(1), QTY Double, STOCKVALUE Double, T1SourceId Double, CANCEL Text(1));
CREATE INDEX STOCKVALUE_ITEMDATE ON STOCKVALUE (ITEMID, DOCDATE);

-- The tree documents in path order.
CREATE INDEX MASTER_MTREEID ON MASTER (MTREEID);

-- The account document types: the field holding an account's parent group and the field holding its status.
CREATE TABLE ACCOUNTCLASSINFO (transid Text(5), ParentFieldName Text(64), StatusFieldName Text(64));
-- Tree document types: the maximum depth of each, the tree control's look, the kind ("b" bills of material) and
-- whether the rows of included bills are shown (EXPAND "T").
CREATE TABLE TREEDEF (transid Text(5), nooflevels Integer, FontName Text(50), FontSize Integer, GroupColor Text(20),
  ElementColor Text(20), TreeColor Text(20), SelectedElementColor Text(20), PrimaryField Text(64),
  SecondaryField Text(64), TreeType Text(1), Width Integer, EXPAND Text(1));
-- Bills of material: one tree per BOMID. SOURCEBOMID is the bill a row was copied from (its own BOMID for the
-- bill's own rows); EXTERNALBOM marks the first row of an included bill "p", its other rows "c", pasted rows "x".
CREATE TABLE BOMTREE (BOMTREEID Double PRIMARY KEY, BOMID Text(20), ITEMID Double, BOMQTY Double,
  SOURCEBOMID Text(20), EXTERNALBOM Text(1), MTREEID Text(255) COLLATE BINARY, MLEVEL Integer, MPARENT Double,
  MPARENT1 Double, MPARENT2 Double, MPARENT3 Double, MPARENT4 Double, MPARENT5 Double, MPARENT6 Double, MPARENT7 Double,
  MPARENT8 Double, MPARENT9 Double, MPARENT10 Double, MPARENT11 Double, MPARENT12 Double, MPARENT13 Double, MPARENT14 Double,
  MPARENT15 Double, MPARENT16 Double, MPARENT17 Double, MPARENT18 Double, MPARENT19 Double,
  MNSIBBLESTR Text(20), MLCHILD Double, MNOOFCHILD Integer, MSTATUS Text(1), canadd Text(1), candelete Text(1),
  canmove Text(1), KorvexDoc Text(1), Approval Double, ApprovalStatus Text(1), MaxApproved Double, Cancel Text(1),
  T1Sourceid Double, LaTemplateid Double, opttransid Text(5), UserName Text(30), SiteNo Integer, LEADTIME Double);
CREATE INDEX BOMTREE_BOM ON BOMTREE (BOMID, MTREEID);
-- The bills of material of the items (ITEMID is the item's ITEMMASTERID); the items' codes and planning policy:
-- stock kept back (SafetyStock) and order multiple (LotSize, 0 = none). BOMTREE's LEADTIME is in days.
CREATE TABLE BOMMASTER (BOMID Text(20), ITEMID Double);
CREATE TABLE ITEMMASTER (ITEMMASTERID Double PRIMARY KEY, ITEMID Text(30), SafetyStock Double, LotSize Double);
-- Renumbering: per document type and numbered field, the tables whose columns carry the number.
CREATE TABLE RENUMDEF (renumdefid Double PRIMARY KEY, transid Text(5), fieldname Text(64), tablename Text(64),
  tablefield Text(64), searchfield Text(64), searchvalue Text(130), orders Text(10), userdefined Text(1));
-- Report tree set-ups: one row per menu option of the type "report setup".
CREATE TABLE TREESETUP (NAME Text(100), Caption Text(100), GroupField Text(64), OrderSelect Text(1),
  ParentFilterField Text(64), CharValues Text(50), StringValues Text(255), DispFields Text(255), TransId Text(5));

-- Financial-statement layouts kept in step with the account master: the trial-balance groups, the two-sided
-- statements (one line per side and row, ordered by the row id), the horizontal and vertical schedules and the
-- vertical statements' groups.
CREATE TABLE TrialBalance (TrialBalanceId Double PRIMARY KEY, MasterId Double, MName Text(100),
  MTreeid Text(255) COLLATE BINARY, GroupId Double);
CREATE TABLE BlsTable (BlsTableId Double PRIMARY KEY, AssetId Double, AssetName Text(100), AOrder Integer,
  AMark Text(1), ALevel Integer, ADesc Text(10), ASchNo Integer, LiabId Double, LiabName Text(100), LOrder Integer,
  LMark Text(1), LLevel Integer, LDesc Text(10), LSchNo Integer);
CREATE TABLE PlsTable (PlsTableId Double PRIMARY KEY, ExpId Double, ExpName Text(100), EOrder Integer,
  EMark Text(1), ELevel Integer, EDesc Text(10), ESchNo Integer, IncId Double, IncName Text(100), IOrder Integer,
  IMark Text(1), ILevel Integer, IDesc Text(10), ISchNo Integer, ETRADING_OR_MFG Text(1), ITRADING_OR_MFG Text(1));
CREATE TABLE Trading (PlsTableId Double PRIMARY KEY, ExpId Double, ExpName Text(100), EOrder Integer,
  EMark Text(1), ELevel Integer, EDesc Text(10), ESchNo Integer, IncId Double, IncName Text(100), IOrder Integer,
  IMark Text(1), ILevel Integer, IDesc Text(10), ISchNo Integer, ETRADING_OR_MFG Text(1), ITRADING_OR_MFG Text(1));
CREATE TABLE HBPSchedule (HBPScheduleId Double PRIMARY KEY, MasterId Double, MName Text(100), GroupId Double,
  SchNo Integer, Malie Text(1));
CREATE TABLE VBPSchedule (VBPScheduleId Double PRIMARY KEY, MasterId Double, MName Text(100), GroupId Double,
  SchNo Integer, Malie Text(1), Vbid Double);
CREATE TABLE VerticalBal (VerticalBalanceId Double PRIMARY KEY, PARTICULARS Text(100), Mid Double, SchNo Integer);
CREATE TABLE VerticalPl (VerticalPlId Double PRIMARY KEY, PARTICULARS Text(100), Mid Double, ScheduleNo Integer);

-- Print formats of document types: the layouts, the page settings kept per format and the remembered selection.
CREATE TABLE DOCTABLE (DocTableid Double PRIMARY KEY, DocType Text(5), DocName Text(100), OptionName Text(100),
  printfilepath Text(255), PrintDocFormat Memo, PrintDocFormatText Memo, BarCodeFormat Memo,
  BarCodeDataSavePath Text(255), BarCodeDataSaveFileExt Text(10), ShowPrinterDialog Text(1), PaperSize Text(50),
  PaperSource Text(50), PaperOrientation Text(20), NoOfCopies Integer, CustomPaperWidth Double,
  CustomPaperLength Double, LeftMargin Double, RightMargin Double, TopMargin Double, BottomMargin Double,
  SaveSelection Text(1), AUTOGROW Text(1), AUTOSIZE Text(1), FORMREPORTNAME Text(100), QUERYMASTERID Double,
  PGCOLUMN Text(64));
-- Column options of a print format (by DOCTABLEID) and the result columns of a print section (by INPUTSQLID).
CREATE TABLE DOCCOLDEF (DocColDefid Double PRIMARY KEY, DOCTABLEID Double, COLUMNNAME Text(100), COLLATETYPE Text(20),
  SUPPRESSZERO Text(1), COLUMNTOTAL Text(1), TOTALCAPTION Text(1), INPUTSQLID Double, frameno Integer,
  DataType Text(1), Width Integer, Deciml Integer, ROWORDER Integer);

-- Export definitions of the consolidation export: a definition (by name) and the document types it exports, in
-- orderno order. Filled by implementers; no part of the program writes them.
CREATE TABLE DataConsDef (DataConsDefId Double PRIMARY KEY, DefName Text(50), delimitstr Text(10));
CREATE TABLE dataconsrelationdef (dataconsrelationdefid Double PRIMARY KEY, DataConsDefId Double, TransId Text(5),
  orderno Integer, excludemapids Memo, ValueFields Memo, importtransid Text(5));

-- Delimited-file import definitions: a name and its lines ("{importstart}", "[transid]=...", field "=" "col_N", ...).
CREATE TABLE IMPEXP (IENAME Text(50), iedef Memo);

-- Seed rows that company creation edits.
INSERT INTO CONTROL (controlid, siteno, newgen, millions, verno, reqrte, basecurrencyid, CID, dbrep, crrep,
  yearendvchid) VALUES (1, 1, 'F', 'F', '5.8', '', 1, '1', 'Db', 'Cr', 0);
INSERT INTO CURRENCY (currencyid, maincurr, subcurr, curdecimal, currid, siteno, controlid, Country, currep, symbol,
  subsymbol) VALUES (1, 'Rupees', 'Paise', 2, 1, 1, 1, 'INDIA', 'Lakhs', 'Rs.', 'Ps.');
INSERT INTO CRATE (crateid, currid, ratedt, currencyid, exrate, Currname) VALUES (1, 1, NULL, 1, 1, 'Rupees');
INSERT INTO MASTER (MASTERID, NATIVECURRENCY, SLN, MODIFIEDON, MONTHNO) VALUES (1, 1, 1, NULL, NULL);
INSERT INTO PRODCONTROL (country) VALUES (1);
INSERT INTO DUAL (DUMMY) VALUES ('X');
-- The top user; its password is set when an installation is made (NULL never signs in).
INSERT INTO KORVEXUSERS (KorvexUsersid, UserName, Enabled, UserPassword, NodeLevel, Position, ParentUserName)
  VALUES (1, 'korvex', 'T', NULL, 0, 0, NULL);

-- The property catalogue of the object inspector: one row per object kind (CTYPE) and property key (PNAME), in
-- the order the inspector shows them; the rules and allowed values of restricted properties (filled by no code).
CREATE TABLE CONTROLMASTER (PNAME Text(50), DATATYPE Text(1), MAXLENGTH Text(3), READONLY Text(1), SHOWTYPE Text(1),
  CTYPE Text(50), COMMONPNAME Text(50), SHARED Text(1), Porder Integer, Porder1 Integer, Porder2 Integer, Porder3 Integer);
CREATE TABLE RESTRICTIONS (RESTRICTIONSID Double PRIMARY KEY, USERTYPE Text(1), TRANSID Text(5), CONTROLNAME Text(50),
  PROPERTYNAME Text(50), CHECKSUM Double);
CREATE TABLE ALLOWEDVALUES (RESTRICTIONSID Double, [VALUE] Memo);
INSERT INTO CONTROLMASTER (PNAME, DATATYPE, MAXLENGTH, READONLY, SHOWTYPE, CTYPE, COMMONPNAME, SHARED, Porder,
  Porder1, Porder2, Porder3) VALUES
  ('TRANSID', 'C', '5', 'F', 'E', 'TDesignerEDoc', 'Trans ID', 'T', 1, 1, 1, 1),
  ('TRANSDESC', 'C', '100', 'F', 'E', 'TDesignerEDoc', 'Trans Desc', 'T', 2, 2, 2, 2),
  ('STORECLASS', 'C', '255', 'F', 'C', 'TDesignerEDoc', 'Store Class', 'T', 3, 3, 3, 3),
  ('SUBTYPEFIELD', 'C', '255', 'F', 'C', 'TDesignerEDoc', 'Sub Type Field', 'T', 4, 4, 4, 4),
  ('SAVECONTROLFIELD', 'C', '255', 'F', 'C', 'TDesignerEDoc', 'Save Control Field', 'T', 5, 5, 5, 5),
  ('DELETECONTROLFIELD', 'C', '255', 'F', 'C', 'TDesignerEDoc', 'Delete Control Field', 'T', 6, 6, 6, 6),
  ('COMPFIELDNAME', 'C', '255', 'F', 'E', 'TDesignerEDoc', 'Comp Field Name', 'T', 7, 7, 7, 7),
  ('COMPNAMEFIELD', 'C', '255', 'F', 'C', 'TDesignerEDoc', 'Comp Name Field', 'T', 8, 8, 8, 8),
  ('PURPOSE', 'C', '255', 'F', 'B', 'TDesignerEDoc', 'Purpose', 'T', 9, 9, 9, 9),
  ('TRACKCHANGES', 'B', '255', 'F', 'C', 'TDesignerEDoc', 'Track Changes', 'T', 10, 10, 10, 10),
  ('EXPRESSIONSET', 'C', '255', 'F', 'B', 'TDesignerEDoc', 'Expression Set', 'T', 11, 11, 11, 11),
  ('NOCHANGE', 'B', '255', 'F', 'C', 'TDesignerEDoc', 'No Change', 'T', 12, 12, 12, 12),
  ('USERDEFINED', 'C', '255', 'F', 'E', 'TDesignerEDoc', 'User Defined', 'T', 13, 13, 13, 13),
  ('FOLDER', 'C', '255', 'F', 'C', 'TDesignerEDoc', 'Folder', 'T', 14, 14, 14, 14),
  ('USERCONTROL', 'C', '255', 'F', 'B', 'TDesignerEDoc', 'User Control', 'T', 15, 15, 15, 15),
  ('APPROVALDEFINITION', 'C', '255', 'F', 'B', 'TDesignerEDoc', 'Approval Definition', 'T', 16, 16, 16, 16);
INSERT INTO CONTROLMASTER (PNAME, DATATYPE, MAXLENGTH, READONLY, SHOWTYPE, CTYPE, COMMONPNAME, SHARED, Porder,
  Porder1, Porder2, Porder3) VALUES
  ('NAME', 'C', '50', 'F', 'E', 'TDesignerFrame', 'Name', 'F', 1, 1, 1, 1),
  ('SUBFORMNAME', 'C', '50', 'F', 'E', 'TDesignerFrame', 'Sub Form Name', 'T', 2, 2, 2, 2),
  ('CAPTION', 'C', '100', 'F', 'E', 'TDesignerFrame', 'Caption', 'T', 3, 3, 3, 3),
  ('FRAMETYPE', 'C', '255', 'F', 'C', 'TDesignerFrame', 'Frame Type', 'T', 4, 4, 4, 4),
  ('TABLENAME', 'C', '64', 'F', 'E', 'TDesignerFrame', 'Table Name', 'T', 5, 5, 5, 5),
  ('ASGRID', 'B', '255', 'F', 'C', 'TDesignerFrame', 'As Grid', 'T', 6, 6, 6, 6),
  ('AUTOSIZE', 'B', '255', 'F', 'C', 'TDesignerFrame', 'Auto Size', 'T', 7, 7, 7, 7),
  ('BACKCOLOR', 'C', '255', 'F', 'R', 'TDesignerFrame', 'Back Color', 'T', 8, 8, 8, 8),
  ('PURPOSE', 'C', '255', 'F', 'B', 'TDesignerFrame', 'Purpose', 'T', 9, 9, 9, 9),
  ('INVOKEFIELD', 'C', '255', 'F', 'E', 'TDesignerFrame', 'Invoke Field', 'T', 10, 10, 10, 10),
  ('INVOKEFRAME', 'C', '255', 'F', 'E', 'TDesignerFrame', 'Invoke Frame', 'T', 11, 11, 11, 11),
  ('BASEDONFRAME', 'C', '255', 'F', 'C', 'TDesignerFrame', 'Based On Frame', 'T', 12, 12, 12, 12),
  ('QUERYNAME', 'C', '100', 'F', 'E', 'TDesignerFrame', 'Query Name', 'T', 13, 13, 13, 13),
  ('TARGETKEYFIELD', 'C', '255', 'F', 'C', 'TDesignerFrame', 'Target Key Field', 'T', 14, 14, 14, 14),
  ('LINKFIELD', 'C', '255', 'F', 'E', 'TDesignerFrame', 'Link Field', 'T', 15, 15, 15, 15),
  ('IDFIELD', 'C', '255', 'F', 'C', 'TDesignerFrame', 'ID Field', 'T', 16, 16, 16, 16),
  ('VALIDATEFIELD', 'C', '255', 'F', 'C', 'TDesignerFrame', 'Validate Field', 'T', 17, 17, 17, 17),
  ('VALIDATEEXPRESSION', 'C', '255', 'F', 'B', 'TDesignerFrame', 'Validate Expression', 'T', 18, 18, 18, 18),
  ('CONTROLEXPRESSION', 'C', '255', 'F', 'B', 'TDesignerFrame', 'Control Expression', 'T', 19, 19, 19, 19),
  ('HEADING1', 'C', '255', 'F', 'E', 'TDesignerFrame', 'Heading 1', 'T', 20, 20, 20, 20),
  ('HEADING2', 'C', '255', 'F', 'E', 'TDesignerFrame', 'Heading 2', 'T', 21, 21, 21, 21),
  ('ALAWAYSTOP', 'B', '255', 'F', 'C', 'TDesignerFrame', 'Alaways Top', 'T', 22, 22, 22, 22),
  ('SAVEALLROWS', 'B', '255', 'F', 'C', 'TDesignerFrame', 'Save All Rows', 'T', 23, 23, 23, 23),
  ('APPLYDESIGN', 'B', '255', 'F', 'C', 'TDesignerFrame', 'Apply Design', 'T', 24, 24, 24, 24),
  ('INVOKEONENTER', 'B', '255', 'F', 'C', 'TDesignerFrame', 'Invoke On Enter', 'T', 25, 25, 25, 25),
  ('ALLOWPARTIAL', 'B', '255', 'F', 'C', 'TDesignerFrame', 'Allow Partial', 'T', 26, 26, 26, 26),
  ('COPYCOLUMN', 'C', '255', 'F', 'E', 'TDesignerFrame', 'Copy Column', 'T', 27, 27, 27, 27),
  ('APPROVALTYPE', 'C', '255', 'F', 'E', 'TDesignerFrame', 'Approval Type', 'T', 28, 28, 28, 28),
  ('GROUPFIELD', 'C', '255', 'F', 'E', 'TDesignerFrame', 'Group Field', 'T', 29, 29, 29, 29),
  ('DETAILS', 'C', '255', 'F', 'B', 'TDesignerFrame', 'Details', 'T', 30, 30, 30, 30);
INSERT INTO CONTROLMASTER (PNAME, DATATYPE, MAXLENGTH, READONLY, SHOWTYPE, CTYPE, COMMONPNAME, SHARED, Porder,
  Porder1, Porder2, Porder3) VALUES
  ('NAME', 'C', '50', 'F', 'E', 'TDesignerField', 'Name', 'F', 1, 1, 1, 1),
  ('LABELCAPTION', 'C', '255', 'F', 'E', 'TDesignerField', 'Label Caption', 'T', 2, 2, 2, 2),
  ('DATATYPE', 'C', '255', 'F', 'C', 'TDesignerField', 'Data Type', 'T', 3, 3, 3, 3),
  ('DATAWIDTH', 'N', '10', 'F', 'E', 'TDesignerField', 'Data Width', 'T', 4, 4, 4, 4),
  ('DECIMALS', 'N', '10', 'F', 'E', 'TDesignerField', 'Decimals', 'T', 5, 5, 5, 5),
  ('MODEOFENTRY', 'C', '255', 'F', 'C', 'TDesignerField', 'Mode Of Entry', 'T', 6, 6, 6, 6),
  ('HIDDEN', 'B', '255', 'F', 'C', 'TDesignerField', 'Hidden', 'T', 7, 7, 7, 7),
  ('ALLOWEMPTY', 'B', '255', 'F', 'C', 'TDesignerField', 'Allow Empty', 'T', 8, 8, 8, 8),
  ('KEYFIELD', 'B', '255', 'F', 'C', 'TDesignerField', 'Key Field', 'T', 9, 9, 9, 9),
  ('DATAREADONLY', 'B', '255', 'F', 'C', 'TDesignerField', 'Data Read Only', 'T', 10, 10, 10, 10),
  ('ALLOWDUPLICATE', 'B', '255', 'F', 'C', 'TDesignerField', 'Allow Duplicate', 'T', 11, 11, 11, 11),
  ('SAVEVALUE', 'B', '255', 'F', 'C', 'TDesignerField', 'Save Value', 'T', 12, 12, 12, 12),
  ('SETCARRY', 'B', '255', 'F', 'C', 'TDesignerField', 'Set Carry', 'T', 13, 13, 13, 13),
  ('SUGGESTIVE', 'B', '255', 'F', 'C', 'TDesignerField', 'Suggestive', 'T', 14, 14, 14, 14),
  ('COMPNAMEFIELD', 'C', '255', 'F', 'C', 'TDesignerField', 'Comp Name Field', 'T', 15, 15, 15, 15),
  ('TOP', 'N', '10', 'F', 'E', 'TDesignerField', 'Top', 'T', 16, 16, 16, 16),
  ('LEFT', 'N', '10', 'F', 'E', 'TDesignerField', 'Left', 'T', 17, 17, 17, 17),
  ('WIDTH', 'N', '10', 'F', 'E', 'TDesignerField', 'Width', 'T', 18, 18, 18, 18),
  ('HEIGHT', 'N', '10', 'F', 'E', 'TDesignerField', 'Height', 'T', 19, 19, 19, 19),
  ('SOURCEFIELD', 'C', '255', 'F', 'C', 'TDesignerField', 'Source Field', 'T', 20, 20, 20, 20),
  ('MULTILINE', 'B', '255', 'F', 'C', 'TDesignerField', 'Multi Line', 'T', 21, 21, 21, 21),
  ('TARGETKEYFIELD', 'C', '255', 'F', 'C', 'TDesignerField', 'Target Key Field', 'T', 22, 22, 22, 22),
  ('SOURCETABLE', 'C', '255', 'F', 'E', 'TDesignerField', 'Source Table', 'T', 23, 23, 23, 23),
  ('SOURCEKEY', 'B', '255', 'F', 'C', 'TDesignerField', 'Source Key', 'T', 24, 24, 24, 24),
  ('EXPRESSION', 'C', '255', 'F', 'B', 'TDesignerField', 'Expression', 'T', 25, 25, 25, 25),
  ('VALIDATEEXPRESSION', 'C', '255', 'F', 'B', 'TDesignerField', 'Validate Expression', 'T', 26, 26, 26, 26),
  ('VISIBLEEXPRESSION', 'C', '255', 'F', 'B', 'TDesignerField', 'Visible Expression', 'T', 27, 27, 27, 27),
  ('SQL', 'C', '255', 'F', 'B', 'TDesignerField', 'SQL', 'T', 28, 28, 28, 28),
  ('PURPOSE', 'C', '255', 'F', 'B', 'TDesignerField', 'Purpose', 'T', 29, 29, 29, 29),
  ('COLOR', 'C', '255', 'F', 'R', 'TDesignerField', 'Color', 'T', 30, 30, 30, 30),
  ('FORECOLOR', 'C', '255', 'F', 'R', 'TDesignerField', 'Fore Color', 'T', 31, 31, 31, 31),
  ('REFRESHONSAVE', 'B', '255', 'F', 'C', 'TDesignerField', 'Refresh On Save', 'T', 32, 32, 32, 32),
  ('BUILDSQL', 'B', '255', 'F', 'C', 'TDesignerField', 'Build SQL', 'T', 33, 33, 33, 33),
  ('AUTOSELECT', 'B', '255', 'F', 'C', 'TDesignerField', 'Auto Select', 'T', 34, 34, 34, 34),
  ('MATCHFIELDTYPE', 'C', '255', 'F', 'C', 'TDesignerField', 'Match Field Type', 'T', 35, 35, 35, 35),
  ('TRACKCHANGES', 'B', '255', 'F', 'C', 'TDesignerField', 'Track Changes', 'T', 36, 36, 36, 36),
  ('APPLYRULE', 'C', '255', 'F', 'C', 'TDesignerField', 'Apply Rule', 'T', 37, 37, 37, 37),
  ('UPDATEPARENTS', 'B', '255', 'F', 'C', 'TDesignerField', 'Update Parents', 'T', 38, 38, 38, 38),
  ('SGRIDHEIGHT', 'N', '10', 'F', 'E', 'TDesignerField', 'Sgrid Height', 'T', 39, 39, 39, 39),
  ('SGRIDWIDTH', 'N', '10', 'F', 'E', 'TDesignerField', 'Sgrid Width', 'T', 40, 40, 40, 40),
  ('FONT', 'C', '255', 'F', 'B', 'TDesignerField', 'Font', 'T', 41, 41, 41, 41),
  ('SEQUENCE', 'C', '255', 'F', 'B', 'TDesignerField', 'Sequence', 'T', 42, 42, 42, 42),
  ('FROMLISTVALUES', 'C', '255', 'F', 'B', 'TDesignerField', 'From List Values', 'T', 43, 43, 43, 43);
INSERT INTO CONTROLMASTER (PNAME, DATATYPE, MAXLENGTH, READONLY, SHOWTYPE, CTYPE, COMMONPNAME, SHARED, Porder,
  Porder1, Porder2, Porder3) VALUES
  ('NAME', 'C', '50', 'F', 'E', 'TDesignerLabel', 'Name', 'F', 1, 1, 1, 1),
  ('CAPTION', 'C', '100', 'F', 'E', 'TDesignerLabel', 'Caption', 'T', 2, 2, 2, 2),
  ('FONTNAME', 'C', '255', 'F', 'E', 'TDesignerLabel', 'Font Name', 'T', 3, 3, 3, 3),
  ('FONTSIZE', 'N', '10', 'F', 'E', 'TDesignerLabel', 'Font Size', 'T', 4, 4, 4, 4),
  ('FONTSTRIKEOUT', 'B', '255', 'F', 'C', 'TDesignerLabel', 'Font Strike Out', 'T', 5, 5, 5, 5),
  ('FONTITALIC', 'B', '255', 'F', 'C', 'TDesignerLabel', 'Font Italic', 'T', 6, 6, 6, 6),
  ('FONTBOLD', 'B', '255', 'F', 'C', 'TDesignerLabel', 'Font Bold', 'T', 7, 7, 7, 7),
  ('FORECOLOR', 'C', '255', 'F', 'R', 'TDesignerLabel', 'Fore Color', 'T', 8, 8, 8, 8),
  ('FONT', 'C', '255', 'F', 'B', 'TDesignerLabel', 'Font', 'T', 9, 9, 9, 9);
INSERT INTO CONTROLMASTER (PNAME, DATATYPE, MAXLENGTH, READONLY, SHOWTYPE, CTYPE, COMMONPNAME, SHARED, Porder,
  Porder1, Porder2, Porder3) VALUES
  ('CAPTION', 'C', '100', 'F', 'C', 'TDesignerButton', 'Caption', 'T', 1, 1, 1, 1),
  ('BACKGROUNDCOLOR', 'C', '255', 'F', 'R', 'TDesignerButton', 'Background Color', 'T', 2, 2, 2, 2),
  ('OPTIONTYPE', 'C', '255', 'F', 'C', 'TDesignerButton', 'Option Type', 'T', 3, 3, 3, 3),
  ('SEARCHFIELD', 'C', '255', 'F', 'C', 'TDesignerButton', 'Search Field', 'T', 4, 4, 4, 4);
INSERT INTO CONTROLMASTER (PNAME, DATATYPE, MAXLENGTH, READONLY, SHOWTYPE, CTYPE, COMMONPNAME, SHARED, Porder,
  Porder1, Porder2, Porder3) VALUES
  ('NAME', 'C', '50', 'F', 'E', 'TDesignerUpdateDetails', 'Name', 'F', 1, 1, 1, 1),
  ('CAPTION', 'C', '100', 'F', 'E', 'TDesignerUpdateDetails', 'Caption', 'T', 2, 2, 2, 2),
  ('SOURCEUPDATEFIELD', 'C', '255', 'F', 'C', 'TDesignerUpdateDetails', 'Source Update Field', 'T', 3, 3, 3, 3),
  ('MASTERID', 'C', '255', 'F', 'C', 'TDesignerUpdateDetails', 'Master ID', 'T', 4, 4, 4, 4),
  ('FIELDTOBEUPDATED', 'C', '255', 'F', 'C', 'TDesignerUpdateDetails', 'Field To Be Updated', 'T', 5, 5, 5, 5),
  ('UPDATETYPE', 'C', '255', 'F', 'C', 'TDesignerUpdateDetails', 'Update Type', 'T', 6, 6, 6, 6),
  ('MASTERTABLE', 'C', '255', 'F', 'E', 'TDesignerUpdateDetails', 'Master Table', 'T', 7, 7, 7, 7),
  ('TARGETSEARCHFIELD', 'C', '255', 'F', 'C', 'TDesignerUpdateDetails', 'Target Search Field', 'T', 8, 8, 8, 8),
  ('SOURCESEARCHFIELD', 'C', '255', 'F', 'C', 'TDesignerUpdateDetails', 'Source Search Field', 'T', 9, 9, 9, 9),
  ('CONTROLFIELD', 'C', '255', 'F', 'C', 'TDesignerUpdateDetails', 'Control Field', 'T', 10, 10, 10, 10),
  ('TREEUPDATE', 'B', '255', 'F', 'C', 'TDesignerUpdateDetails', 'Tree Update', 'T', 11, 11, 11, 11),
  ('PURPOSE', 'C', '255', 'F', 'B', 'TDesignerUpdateDetails', 'Purpose', 'T', 12, 12, 12, 12);
INSERT INTO CONTROLMASTER (PNAME, DATATYPE, MAXLENGTH, READONLY, SHOWTYPE, CTYPE, COMMONPNAME, SHARED, Porder,
  Porder1, Porder2, Porder3) VALUES
  ('NAME', 'C', '50', 'F', 'E', 'TDesignerLED', 'Name', 'F', 1, 1, 1, 1),
  ('CAPTION', 'C', '100', 'F', 'E', 'TDesignerLED', 'Caption', 'T', 2, 2, 2, 2),
  ('TARGETTRANSID', 'C', '255', 'F', 'C', 'TDesignerLED', 'Target Trans ID', 'T', 3, 3, 3, 3),
  ('COMPANYFIELDNAME', 'C', '255', 'F', 'C', 'TDesignerLED', 'Company Field Name', 'T', 4, 4, 4, 4),
  ('POSTCONTROLFIELD', 'C', '255', 'F', 'C', 'TDesignerLED', 'Post Control Field', 'T', 5, 5, 5, 5),
  ('CONTROLFIELDNAME', 'C', '255', 'F', 'C', 'TDesignerLED', 'Control Field Name', 'T', 6, 6, 6, 6),
  ('ACTIVE', 'B', '255', 'F', 'C', 'TDesignerLED', 'Active', 'T', 7, 7, 7, 7),
  ('BASEDONFRAME', 'C', '255', 'F', 'C', 'TDesignerLED', 'Based On Frame', 'T', 8, 8, 8, 8),
  ('PURPOSE', 'C', '255', 'F', 'B', 'TDesignerLED', 'Purpose', 'T', 9, 9, 9, 9),
  ('MAPDETAIL', 'C', '255', 'F', 'B', 'TDesignerLED', 'Map Detail', 'T', 10, 10, 10, 10),
  ('MAPFIELDS', 'C', '255', 'F', 'B', 'TDesignerLED', 'Map Fields', 'T', 11, 11, 11, 11);
INSERT INTO CONTROLMASTER (PNAME, DATATYPE, MAXLENGTH, READONLY, SHOWTYPE, CTYPE, COMMONPNAME, SHARED, Porder,
  Porder1, Porder2, Porder3) VALUES
  ('NAME', 'C', '50', 'F', 'E', 'TDesignerFillGrid', 'Name', 'F', 1, 1, 1, 1),
  ('TARGETFRAME', 'C', '255', 'F', 'C', 'TDesignerFillGrid', 'Target Frame', 'T', 2, 2, 2, 2),
  ('SOURCEDC', 'C', '255', 'F', 'C', 'TDesignerFillGrid', 'Source DC', 'T', 3, 3, 3, 3),
  ('SOURCEFRAME', 'C', '255', 'F', 'C', 'TDesignerFillGrid', 'Source Frame', 'T', 4, 4, 4, 4),
  ('OPTIONS', 'C', '255', 'F', 'C', 'TDesignerFillGrid', 'Options', 'T', 5, 5, 5, 5),
  ('AUTOSHOW', 'B', '255', 'F', 'C', 'TDesignerFillGrid', 'Auto Show', 'T', 6, 6, 6, 6),
  ('AUTOSELECT', 'B', '255', 'F', 'C', 'TDesignerFillGrid', 'Auto Select', 'T', 7, 7, 7, 7),
  ('REFRESHONSAVE', 'B', '255', 'F', 'C', 'TDesignerFillGrid', 'Refresh On Save', 'T', 8, 8, 8, 8),
  ('FROMKORVEXQUERY', 'B', '255', 'F', 'C', 'TDesignerFillGrid', 'From Korvex Query', 'T', 9, 9, 9, 9),
  ('PURPOSE', 'C', '255', 'F', 'B', 'TDesignerFillGrid', 'Purpose', 'T', 10, 10, 10, 10),
  ('SQL', 'C', '255', 'F', 'B', 'TDesignerFillGrid', 'SQL', 'T', 11, 11, 11, 11),
  ('MAPDETAILS', 'C', '255', 'F', 'B', 'TDesignerFillGrid', 'Map Details', 'T', 12, 12, 12, 12),
  ('GROUPFIELD', 'C', '255', 'F', 'E', 'TDesignerFillGrid', 'Group Field', 'T', 13, 13, 13, 13);
INSERT INTO CONTROLMASTER (PNAME, DATATYPE, MAXLENGTH, READONLY, SHOWTYPE, CTYPE, COMMONPNAME, SHARED, Porder,
  Porder1, Porder2, Porder3) VALUES
  ('NAME', 'C', '50', 'F', 'E', 'TDesignerMatchForm', 'Name', 'F', 1, 1, 1, 1),
  ('CAPTION', 'C', '100', 'F', 'E', 'TDesignerMatchForm', 'Caption', 'T', 2, 2, 2, 2),
  ('MATCHTRANSID', 'C', '255', 'F', 'C', 'TDesignerMatchForm', 'Match Trans ID', 'T', 3, 3, 3, 3),
  ('CONTROLFIELD', 'C', '255', 'F', 'C', 'TDesignerMatchForm', 'Control Field', 'T', 4, 4, 4, 4),
  ('VALIDATEFIELD', 'C', '255', 'F', 'C', 'TDesignerMatchForm', 'Validate Field', 'T', 5, 5, 5, 5),
  ('FRAMENAME', 'C', '255', 'F', 'C', 'TDesignerMatchForm', 'Frame Name', 'T', 6, 6, 6, 6),
  ('IDFIELD', 'C', '255', 'F', 'C', 'TDesignerMatchForm', 'ID Field', 'T', 7, 7, 7, 7),
  ('DATEFIELDNAME', 'C', '255', 'F', 'C', 'TDesignerMatchForm', 'Date Field Name', 'T', 8, 8, 8, 8),
  ('MAPDETAIL', 'C', '255', 'F', 'B', 'TDesignerMatchForm', 'Map Detail', 'T', 9, 9, 9, 9),
  ('HEADING1', 'C', '255', 'F', 'E', 'TDesignerMatchForm', 'Heading 1', 'T', 10, 10, 10, 10),
  ('HEADING2', 'C', '255', 'F', 'E', 'TDesignerMatchForm', 'Heading 2', 'T', 11, 11, 11, 11),
  ('PURPOSE', 'C', '255', 'F', 'B', 'TDesignerMatchForm', 'Purpose', 'T', 12, 12, 12, 12),
  ('AUTOSHOW', 'B', '255', 'F', 'C', 'TDesignerMatchForm', 'Auto Show', 'T', 13, 13, 13, 13),
  ('GENKORVEXQUERY', 'B', '255', 'F', 'C', 'TDesignerMatchForm', 'Gen Korvex Query', 'T', 14, 14, 14, 14),
  ('BUILDSQL', 'B', '255', 'F', 'C', 'TDesignerMatchForm', 'Build SQL', 'T', 15, 15, 15, 15),
  ('KORVEXQUERY', 'C', '255', 'F', 'B', 'TDesignerMatchForm', 'Korvex Query', 'T', 16, 16, 16, 16);
INSERT INTO CONTROLMASTER (PNAME, DATATYPE, MAXLENGTH, READONLY, SHOWTYPE, CTYPE, COMMONPNAME, SHARED, Porder,
  Porder1, Porder2, Porder3) VALUES
  ('CAPTION', 'C', '100', 'F', 'E', 'TReport', 'Caption', 'T', 1, 1, 1, 1),
  ('NEXTQUERYNAME', 'C', '255', 'F', 'C', 'TReport', 'Next Query Name', 'T', 2, 2, 2, 2),
  ('EXPRESSIONSET', 'C', '255', 'F', 'B', 'TReport', 'Expression Set', 'T', 3, 3, 3, 3),
  ('HEADING1', 'C', '255', 'F', 'E', 'TReport', 'Heading 1', 'T', 4, 4, 4, 4),
  ('HEADING2', 'C', '255', 'F', 'E', 'TReport', 'Heading 2', 'T', 5, 5, 5, 5),
  ('HEADING3', 'C', '255', 'F', 'E', 'TReport', 'Heading 3', 'T', 6, 6, 6, 6),
  ('GROUPFIELD', 'C', '255', 'F', 'C', 'TReport', 'Group Field', 'T', 7, 7, 7, 7),
  ('LOADTSTRUCT', 'C', '255', 'F', 'C', 'TReport', 'Load T Struct', 'T', 8, 8, 8, 8),
  ('RECORDIDCOLUMN', 'C', '255', 'F', 'E', 'TReport', 'Record ID Column', 'T', 9, 9, 9, 9),
  ('PAPERSIZE', 'C', '255', 'F', 'C', 'TReport', 'Paper Size', 'T', 10, 10, 10, 10),
  ('ORIENTATION', 'C', '255', 'F', 'C', 'TReport', 'Orientation', 'T', 11, 11, 11, 11),
  ('FONTCOLOR', 'C', '255', 'F', 'R', 'TReport', 'Font Color', 'T', 12, 12, 12, 12),
  ('FONTNAME', 'C', '255', 'F', 'E', 'TReport', 'Font Name', 'T', 13, 13, 13, 13),
  ('FONTSIZE', 'N', '10', 'F', 'E', 'TReport', 'Font Size', 'T', 14, 14, 14, 14),
  ('FONTSTRIKEOUT', 'B', '255', 'F', 'C', 'TReport', 'Font Strike Out', 'T', 15, 15, 15, 15),
  ('FONTUNDERLINE', 'B', '255', 'F', 'C', 'TReport', 'Font Underline', 'T', 16, 16, 16, 16),
  ('FONTITALIC', 'B', '255', 'F', 'C', 'TReport', 'Font Italic', 'T', 17, 17, 17, 17),
  ('FONTBOLD', 'B', '255', 'F', 'C', 'TReport', 'Font Bold', 'T', 18, 18, 18, 18),
  ('FILTEREXPRESSION', 'C', '255', 'F', 'B', 'TReport', 'Filter Expression', 'T', 19, 19, 19, 19),
  ('FACTOR', 'C', '255', 'F', 'C', 'TReport', 'Factor', 'T', 20, 20, 20, 20),
  ('GRANDTOTAL', 'B', '255', 'F', 'C', 'TReport', 'Grand Total', 'T', 21, 21, 21, 21),
  ('PRINTPAGETOTAL', 'B', '255', 'F', 'C', 'TReport', 'Print Page Total', 'T', 22, 22, 22, 22),
  ('PRINTLOGO', 'B', '255', 'F', 'C', 'TReport', 'Print Logo', 'T', 23, 23, 23, 23),
  ('ALWAYSGETPARAM', 'B', '255', 'F', 'C', 'TReport', 'Always Get Param', 'T', 24, 24, 24, 24),
  ('ROWSEPARATOR', 'B', '255', 'F', 'C', 'TReport', 'Row Separator', 'T', 25, 25, 25, 25),
  ('LINESPERPAGE', 'N', '10', 'F', 'E', 'TReport', 'Lines Per Page', 'T', 26, 26, 26, 26),
  ('SHOWWITHRECORD', 'B', '255', 'F', 'C', 'TReport', 'Show With Record', 'T', 27, 27, 27, 27),
  ('CAPTIONCOLUMN', 'C', '255', 'F', 'C', 'TReport', 'Caption Column', 'T', 28, 28, 28, 28),
  ('HIDDEN', 'B', '255', 'F', 'C', 'TReport', 'Hidden', 'T', 29, 29, 29, 29),
  ('OPTIONTYPE', 'C', '255', 'F', 'C', 'TReport', 'Option Type', 'T', 30, 30, 30, 30),
  ('CONDENSED', 'B', '255', 'F', 'C', 'TReport', 'Condensed', 'T', 31, 31, 31, 31),
  ('TRAILINGSPACE', 'N', '10', 'F', 'E', 'TReport', 'Trailing Space', 'T', 32, 32, 32, 32),
  ('TOTALSEPERATOR', 'B', '255', 'F', 'C', 'TReport', 'Total Seperator', 'T', 33, 33, 33, 33),
  ('ONDOUBLECLICK', 'C', '255', 'F', 'C', 'TReport', 'On Double Click', 'T', 34, 34, 34, 34),
  ('DOSGRAPHICMODE', 'C', '255', 'F', 'C', 'TReport', 'DOS Graphic Mode', 'T', 35, 35, 35, 35),
  ('ABSOLUTECHECK', 'B', '255', 'F', 'C', 'TReport', 'Absolute Check', 'T', 36, 36, 36, 36),
  ('DEFAULTFONTSTYLE', 'C', '255', 'F', 'C', 'TReport', 'Default Font Style', 'T', 37, 37, 37, 37),
  ('HEADINGLINESPACE', 'C', '255', 'F', 'C', 'TReport', 'Heading Line Space', 'T', 38, 38, 38, 38),
  ('LINESPACE', 'B', '255', 'F', 'C', 'TReport', 'Line Space', 'T', 39, 39, 39, 39),
  ('FONT', 'C', '255', 'F', 'B', 'TReport', 'Font', 'T', 40, 40, 40, 40),
  ('FOLDER', 'C', '255', 'F', 'C', 'TReport', 'Folder', 'T', 41, 41, 41, 41),
  ('HEADINGDETAILS', 'C', '255', 'F', 'B', 'TReport', 'Heading Details', 'T', 42, 42, 42, 42),
  ('PRINTERSETTINGS', 'C', '255', 'F', 'B', 'TReport', 'Printer Settings', 'T', 43, 43, 43, 43),
  ('SUBTOTALDETAILS', 'C', '255', 'F', 'B', 'TReport', 'Sub Total Details', 'T', 44, 44, 44, 44);
INSERT INTO CONTROLMASTER (PNAME, DATATYPE, MAXLENGTH, READONLY, SHOWTYPE, CTYPE, COMMONPNAME, SHARED, Porder,
  Porder1, Porder2, Porder3) VALUES
  ('SQLTEXT', 'C', '255', 'F', 'B', 'TSQL', 'SQL Text', 'T', 1, 1, 1, 1),
  ('RELATIONFIELD', 'C', '255', 'F', 'C', 'TSQL', 'Relation Field', 'T', 2, 2, 2, 2),
  ('SQLTYPE', 'C', '255', 'F', 'C', 'TSQL', 'SQL Type', 'T', 3, 3, 3, 3),
  ('FORPARAMS', 'B', '255', 'F', 'C', 'TSQL', 'For Params', 'T', 4, 4, 4, 4),
  ('QUERYNAME', 'C', '100', 'F', 'E', 'TSQL', 'Query Name', 'T', 5, 5, 5, 5),
  ('FUNCTIONSQL', 'B', '255', 'F', 'C', 'TSQL', 'Function SQL', 'T', 6, 6, 6, 6),
  ('UTILSQL', 'B', '255', 'F', 'C', 'TSQL', 'Util SQL', 'T', 7, 7, 7, 7),
  ('PRIMARYFIELD', 'C', '255', 'F', 'C', 'TSQL', 'Primary Field', 'T', 8, 8, 8, 8),
  ('SECONDARYFIELD', 'C', '255', 'F', 'C', 'TSQL', 'Secondary Field', 'T', 9, 9, 9, 9),
  ('TREEQUERY', 'B', '255', 'F', 'C', 'TSQL', 'Tree Query', 'T', 10, 10, 10, 10);
INSERT INTO CONTROLMASTER (PNAME, DATATYPE, MAXLENGTH, READONLY, SHOWTYPE, CTYPE, COMMONPNAME, SHARED, Porder,
  Porder1, Porder2, Porder3) VALUES
  ('NAME', 'C', '50', 'F', 'E', 'TPrmField', 'Name', 'F', 1, 1, 1, 1),
  ('DATATYPE', 'C', '255', 'F', 'C', 'TPrmField', 'Data Type', 'T', 2, 2, 2, 2),
  ('SOURCEFIELD', 'C', '255', 'F', 'C', 'TPrmField', 'Source Field', 'T', 3, 3, 3, 3),
  ('SOURCETABLE', 'C', '255', 'F', 'E', 'TPrmField', 'Source Table', 'T', 4, 4, 4, 4),
  ('PARENTFIELD', 'C', '255', 'F', 'E', 'TPrmField', 'Parent Field', 'T', 5, 5, 5, 5),
  ('PARAMVALUE', 'C', '255', 'F', 'C', 'TPrmField', 'Param Value', 'T', 6, 6, 6, 6),
  ('MULTISELECT', 'B', '255', 'F', 'C', 'TPrmField', 'Multi Select', 'T', 7, 7, 7, 7),
  ('EXPRESSION', 'C', '255', 'F', 'B', 'TPrmField', 'Expression', 'T', 8, 8, 8, 8),
  ('VALIDATEEXPRESSION', 'C', '255', 'F', 'B', 'TPrmField', 'Validate Expression', 'T', 9, 9, 9, 9),
  ('HIDDEN', 'B', '255', 'F', 'C', 'TPrmField', 'Hidden', 'T', 10, 10, 10, 10),
  ('NONQUERYPARAM', 'B', '255', 'F', 'C', 'TPrmField', 'Non Query Param', 'T', 11, 11, 11, 11),
  ('PARAMCAPTION', 'C', '255', 'F', 'E', 'TPrmField', 'Param Caption', 'T', 12, 12, 12, 12),
  ('MODEOFENTRY', 'C', '255', 'F', 'C', 'TPrmField', 'Mode Of Entry', 'T', 13, 13, 13, 13),
  ('PARAMSQLNAME', 'C', '255', 'F', 'C', 'TPrmField', 'Param SQL Name', 'T', 14, 14, 14, 14),
  ('PARAMORDER', 'N', '10', 'F', 'C', 'TPrmField', 'Param Order', 'T', 15, 15, 15, 15),
  ('DECIMALS', 'N', '10', 'F', 'E', 'TPrmField', 'Decimals', 'T', 16, 16, 16, 16),
  ('SAVEVALUE', 'B', '255', 'F', 'C', 'TPrmField', 'Save Value', 'T', 17, 17, 17, 17),
  ('DYNAMICPARAM', 'B', '255', 'F', 'C', 'TPrmField', 'Dynamic Param', 'T', 18, 18, 18, 18);
INSERT INTO CONTROLMASTER (PNAME, DATATYPE, MAXLENGTH, READONLY, SHOWTYPE, CTYPE, COMMONPNAME, SHARED, Porder,
  Porder1, Porder2, Porder3) VALUES
  ('COLUMNNAME', 'C', '64', 'F', 'E', 'TReportCol', 'Column Name', 'T', 1, 1, 1, 1),
  ('COLUMNHEADING', 'C', '255', 'F', 'E', 'TReportCol', 'Column Heading', 'T', 2, 2, 2, 2),
  ('WIDTH', 'N', '10', 'F', 'E', 'TReportCol', 'Width', 'T', 3, 3, 3, 3),
  ('DECIMALS', 'N', '10', 'F', 'E', 'TReportCol', 'Decimals', 'T', 4, 4, 4, 4),
  ('DATATYPE', 'C', '255', 'F', 'C', 'TReportCol', 'Data Type', 'T', 5, 5, 5, 5),
  ('EXPRESSION', 'C', '255', 'F', 'B', 'TReportCol', 'Expression', 'T', 6, 6, 6, 6),
  ('RUNNINGTOTAL', 'B', '255', 'F', 'C', 'TReportCol', 'Running Total', 'T', 7, 7, 7, 7),
  ('DISPLAYTOTAL', 'B', '255', 'F', 'C', 'TReportCol', 'Display Total', 'T', 8, 8, 8, 8),
  ('HIDDEN', 'B', '255', 'F', 'C', 'TReportCol', 'Hidden', 'T', 9, 9, 9, 9),
  ('NOREPEAT', 'B', '255', 'F', 'C', 'TReportCol', 'No Repeat', 'T', 10, 10, 10, 10),
  ('SETFACTOR', 'B', '255', 'F', 'C', 'TReportCol', 'Set Factor', 'T', 11, 11, 11, 11),
  ('FONTCOLOR', 'C', '255', 'F', 'R', 'TReportCol', 'Font Color', 'T', 12, 12, 12, 12),
  ('FONTNAME', 'C', '255', 'F', 'E', 'TReportCol', 'Font Name', 'T', 13, 13, 13, 13),
  ('FONTSIZE', 'N', '10', 'F', 'E', 'TReportCol', 'Font Size', 'T', 14, 14, 14, 14),
  ('FONTSTRIKEOUT', 'B', '255', 'F', 'C', 'TReportCol', 'Font Strike Out', 'T', 15, 15, 15, 15),
  ('FONTUNDERLINE', 'B', '255', 'F', 'C', 'TReportCol', 'Font Underline', 'T', 16, 16, 16, 16),
  ('FONTITALIC', 'B', '255', 'F', 'C', 'TReportCol', 'Font Italic', 'T', 17, 17, 17, 17),
  ('FONTBOLD', 'B', '255', 'F', 'C', 'TReportCol', 'Font Bold', 'T', 18, 18, 18, 18),
  ('ZEROOFF', 'B', '255', 'F', 'C', 'TReportCol', 'Zero Off', 'T', 19, 19, 19, 19),
  ('COLSEPARATOR', 'B', '255', 'F', 'C', 'TReportCol', 'Col Separator', 'T', 20, 20, 20, 20),
  ('CONTROLBREAK', 'B', '255', 'F', 'C', 'TReportCol', 'Control Break', 'T', 21, 21, 21, 21),
  ('LINESEPARATOR', 'B', '255', 'F', 'C', 'TReportCol', 'Line Separator', 'T', 22, 22, 22, 22),
  ('LINESPACE', 'B', '255', 'F', 'C', 'TReportCol', 'Line Space', 'T', 23, 23, 23, 23),
  ('HEADERCAPTION', 'C', '255', 'F', 'E', 'TReportCol', 'Header Caption', 'T', 24, 24, 24, 24),
  ('FOOTERCAPTION', 'C', '255', 'F', 'E', 'TReportCol', 'Footer Caption', 'T', 25, 25, 25, 25),
  ('PRINTBALANCE', 'B', '255', 'F', 'C', 'TReportCol', 'Print Balance', 'T', 26, 26, 26, 26),
  ('OPENINGEXPRESSION', 'C', '255', 'F', 'E', 'TReportCol', 'Opening Expression', 'T', 27, 27, 27, 27),
  ('CLOSINGEXPRESSION', 'C', '255', 'F', 'E', 'TReportCol', 'Closing Expression', 'T', 28, 28, 28, 28),
  ('CAPTIONCOLUMN', 'C', '255', 'F', 'E', 'TReportCol', 'Caption Column', 'T', 29, 29, 29, 29),
  ('BALANCECOLUMNNAME', 'C', '255', 'F', 'E', 'TReportCol', 'Balance Column Name', 'T', 30, 30, 30, 30),
  ('OPENINGCAPTION', 'C', '255', 'F', 'E', 'TReportCol', 'Opening Caption', 'T', 31, 31, 31, 31),
  ('CLOSINGCAPTION', 'C', '255', 'F', 'E', 'TReportCol', 'Closing Caption', 'T', 32, 32, 32, 32),
  ('TOTALORDER', 'N', '10', 'F', 'E', 'TReportCol', 'Total Order', 'T', 33, 33, 33, 33),
  ('TOTALNO', 'N', '10', 'F', 'E', 'TReportCol', 'Total No', 'T', 34, 34, 34, 34),
  ('COLUMNWIDTH', 'N', '10', 'F', 'E', 'TReportCol', 'Column Width', 'T', 35, 35, 35, 35),
  ('COLOR', 'C', '255', 'F', 'R', 'TReportCol', 'Color', 'T', 36, 36, 36, 36),
  ('DISPLAYEXPRESSION', 'C', '255', 'F', 'B', 'TReportCol', 'Display Expression', 'T', 37, 37, 37, 37),
  ('COMPUTEPOST', 'B', '255', 'F', 'C', 'TReportCol', 'Compute Post', 'T', 38, 38, 38, 38),
  ('RUNTIMEVALUE', 'B', '255', 'F', 'C', 'TReportCol', 'Runtime Value', 'T', 39, 39, 39, 39),
  ('FLDTYPE', 'C', '255', 'F', 'E', 'TReportCol', 'Fld Type', 'T', 40, 40, 40, 40),
  ('ALIGNMENT', 'C', '255', 'F', 'C', 'TReportCol', 'Alignment', 'T', 41, 41, 41, 41),
  ('APPLYSUM', 'B', '255', 'F', 'C', 'TReportCol', 'Apply Sum', 'T', 42, 42, 42, 42),
  ('APPLYCOMMA', 'B', '255', 'F', 'C', 'TReportCol', 'Apply Comma', 'T', 43, 43, 43, 43),
  ('ROWSEPARATOR', 'C', '255', 'F', 'E', 'TReportCol', 'Row Separator', 'T', 44, 44, 44, 44),
  ('FONT', 'C', '255', 'F', 'B', 'TReportCol', 'Font', 'T', 45, 45, 45, 45),
  ('COLUMNCONDITION', 'C', '255', 'F', 'B', 'TReportCol', 'Column Condition', 'T', 46, 46, 46, 46);
INSERT INTO CONTROLMASTER (PNAME, DATATYPE, MAXLENGTH, READONLY, SHOWTYPE, CTYPE, COMMONPNAME, SHARED, Porder,
  Porder1, Porder2, Porder3) VALUES
  ('CAPTION', 'C', '100', 'F', 'E', 'TReportBlock', 'Caption', 'T', 1, 1, 1, 1),
  ('BLOCKEDCOLUMN', 'C', '255', 'F', 'C', 'TReportBlock', 'Blocked Column', 'T', 2, 2, 2, 2),
  ('CAPTIONCOLUMN', 'C', '255', 'F', 'C', 'TReportBlock', 'Caption Column', 'T', 3, 3, 3, 3),
  ('HEADERCAPTION', 'C', '255', 'F', 'E', 'TReportBlock', 'Header Caption', 'T', 4, 4, 4, 4),
  ('FOOTERCAPTION', 'C', '255', 'F', 'E', 'TReportBlock', 'Footer Caption', 'T', 5, 5, 5, 5),
  ('LINESPACE', 'B', '255', 'F', 'C', 'TReportBlock', 'Line Space', 'T', 6, 6, 6, 6),
  ('PAGESKIP', 'B', '255', 'F', 'C', 'TReportBlock', 'Page Skip', 'T', 7, 7, 7, 7),
  ('PRINTBALANCE', 'B', '255', 'F', 'C', 'TReportBlock', 'Print Balance', 'T', 8, 8, 8, 8),
  ('BALANCEDETAILS', 'C', '255', 'F', 'B', 'TReportBlock', 'Balance Details', 'T', 9, 9, 9, 9),
  ('BALANCEDDETAILS', 'C', '255', 'F', 'B', 'TReportBlock', 'Balanced Details', 'T', 10, 10, 10, 10);
INSERT INTO CONTROLMASTER (PNAME, DATATYPE, MAXLENGTH, READONLY, SHOWTYPE, CTYPE, COMMONPNAME, SHARED, Porder,
  Porder1, Porder2, Porder3) VALUES
  ('CAPTION', 'C', '100', 'F', 'E', 'TReportButton', 'Caption', 'T', 1, 1, 1, 1),
  ('HIDDEN', 'B', '255', 'F', 'C', 'TReportButton', 'Hidden', 'T', 2, 2, 2, 2),
  ('OPTIONTYPE', 'C', '255', 'F', 'C', 'TReportButton', 'Option Type', 'T', 3, 3, 3, 3),
  ('OPTIONVALUE', 'C', '255', 'F', 'C', 'TReportButton', 'Option Value', 'T', 4, 4, 4, 4),
  ('DETAILS', 'C', '255', 'F', 'B', 'TReportButton', 'Details', 'T', 5, 5, 5, 5);

-- Material requirements (the items' planning policy, stock kept back and order multiple, is on ITEMMASTER and the
-- lead times in days on BOMTREE): demand lines (item, quantity, date due), scheduled receipts (RecQty - IssQty still
-- to come on RecDate) and the plan of the last run, one row per exploded BOM row.
CREATE TABLE DEMAND (DEMANDID Double PRIMARY KEY, DemandDate Date, ItemId Double, DemandQty Double);
CREATE TABLE SCHREC (SCHRECID Double PRIMARY KEY, Itemid Double, RecDate Date, RecQty Double, IssQty Double);
CREATE TABLE MRPTABLE (MRPTABLEID Integer PRIMARY KEY, ITEMID Double, BOMQTY Double, BOMTREEID Double,
  MLEVEL Integer, REQDATE Date, PLANDATE Date, DEMANDQTY Double, FINALQTY Double, AVLQTY Double, ACTUALQTY Double);

-- Library exchange. A library database holds many projects' definitions side by side, each row stamped with its
-- library group (GROUPID: the project user it was imported from). Four meta tables describe the design tables to
-- the exchange: which tables a library copies and in which order (DEFTABLES, FieldNames refreshed before each
-- copy), which tables hold the rows of a definition (DEFRELATION), which columns hold a key's values (TABLERELATION,
-- ISPrimary "T" where it is defined) and which columns name another definition (DEPRELATION).
CREATE TABLE DEFTABLES (TableName Text(64), FieldNames Memo, CopyOrd Integer, PrimaryFieldName Text(64),
  AnyDependencies Text(1));
CREATE TABLE DEFRELATION (DefType Text(64), DetailTableName Text(64), DetailFieldName Text(64));
CREATE TABLE TABLERELATION (MasterFieldName Text(64), DetailTableName Text(64), DetailFieldName Text(64),
  DataType Text(1), ISPrimary Text(1));
CREATE TABLE DEPRELATION (DefType Text(64), TableName Text(64), FieldName Text(64), DefIDFieldName Text(64),
  DefIdDataType Text(1), DepType Text(64), DataType Text(1));
INSERT INTO DEFTABLES (TableName, FieldNames, CopyOrd, PrimaryFieldName, AnyDependencies) VALUES
  ('TRANSDEFMASTER', NULL, 1, 'TransDefMasterid', 'F'),
  ('RESIZESPLIT', NULL, 2, 'ResizeSplitid', 'T'),
  ('SPLITMASTER', NULL, 3, 'Splitmasterid', 'T'),
  ('REPEXPR', NULL, 4, 'Exprid', 'T'),
  ('FRAMEDETAILS', NULL, 5, 'FrameDetailsid', 'F'),
  ('RELATIONDETAILS', NULL, 6, ' ', 'F'),
  ('SUBFORMDEF', NULL, 7, 'SubformDefid', 'F'),
  ('PARAMETERS', NULL, 8, 'Parameterid', 'F'),
  ('LABELDETAILS', NULL, 9, 'LabelDetailId', 'F'),
  ('EXPRSET', NULL, 10, 'EXPRSETID', 'F'),
  ('PURPOSE', NULL, 11, 'PURPOSEID', 'F'),
  ('INPUTSQL', NULL, 12, 'InputSqlId', 'F'),
  ('TRACKFIELDS', NULL, 13, ' ', 'F'),
  ('OPTSTRUCTMAP', NULL, 14, 'OptStructMapid', 'F'),
  ('SEARCHDETAILS', NULL, 15, 'SearchDetailsId', 'F'),
  ('UPDATEDETAILS', NULL, 16, 'Updatedetailsid', 'F'),
  ('FILLGRID', NULL, 17, 'FillGridiD', 'F'),
  ('SQLGRIDMAP', NULL, 18, 'SQLGridmapid', 'F'),
  ('MATCHDEF', NULL, 19, 'MatchDefid', 'T'),
  ('MATCHRELATION', NULL, 20, 'MatchRelationid', 'F'),
  ('LINKENTRYDOC', NULL, 21, 'LinkentryDocid', 'T'),
  ('LINKENTRYDOCDETAIL', NULL, 22, 'LinkEntryDocDetailid', 'F'),
  ('StructProps', NULL, 23, ' ', 'F'),
  ('SEQUENCE', NULL, 24, 'Sequenceid', 'F'),
  ('BULKPOSTDEF', NULL, 25, 'BulkPostDefid', 'T'),
  ('BulkPostMap', NULL, 26, 'BulkPostMapid', 'F'),
  ('QUERYMASTER', NULL, 27, 'QueryMasterid', 'T'),
  ('QUERYSQL', NULL, 28, 'QuerySQLid', 'T'),
  ('QUERYCOLS', NULL, 29, 'QueryColsid', 'T'),
  ('QUERYPARAMS', NULL, 30, 'QueryParamsid', 'F'),
  ('QUERYSUBTOTALS', NULL, 31, 'QuerySubtotalsid', 'T'),
  ('QUERYBALANCEDEF', NULL, 32, 'QueryBalanceDefid', 'F'),
  ('QUERYTEMPTABLE', NULL, 33, 'QUERYTEMPTABLEID', 'F'),
  ('LOADVIEWDEF', NULL, 34, 'LoadViewId', 'F'),
  ('SELECTEDVALUES', NULL, 35, 'SelectedId', 'F'),
  ('QUERYUPDATE', NULL, 36, 'QUERYUPDATEID', 'F'),
  ('QUERYEXPRESSIONS', NULL, 37, 'QUERYEXPRESSIONSID', 'F'),
  ('KORVEXFUNCTIONS', NULL, 38, 'KorvexFunctionsId', 'T');
INSERT INTO DEFRELATION (DefType, DetailTableName, DetailFieldName) VALUES
  ('TRANSID', 'TRANSDEFMASTER', 'Transid'),
  ('TRANSID', 'RESIZESPLIT', 'Transid'),
  ('TRANSID', 'SPLITMASTER', 'Transid'),
  ('TRANSID', 'REPEXPR', 'Transid'),
  ('TRANSID', 'FRAMEDETAILS', 'Transid'),
  ('TRANSID', 'RELATIONDETAILS', 'Transid'),
  ('TRANSID', 'SUBFORMDEF', 'Transid'),
  ('TRANSID', 'PARAMETERS', 'Transid'),
  ('TRANSID', 'LABELDETAILS', 'Transid'),
  ('TRANSID', 'EXPRSET', 'TRANSID'),
  ('TRANSID', 'PURPOSE', 'TRANSID'),
  ('TRANSID', 'INPUTSQL', 'TransId'),
  ('TRANSID', 'TRACKFIELDS', 'Transid'),
  ('TRANSID', 'OPTSTRUCTMAP', 'Transid'),
  ('TRANSID', 'SEARCHDETAILS', 'TransId'),
  ('TRANSID', 'UPDATEDETAILS', 'Transid'),
  ('TRANSID', 'FILLGRID', 'TransiD'),
  ('TRANSID', 'SQLGRIDMAP', 'Transid'),
  ('TRANSID', 'MATCHDEF', 'Transid'),
  ('TRANSID', 'MATCHRELATION', 'Transid'),
  ('TRANSID', 'LINKENTRYDOC', 'SourceTransid'),
  ('TRANSID', 'LINKENTRYDOCDETAIL', 'SourceTransid'),
  ('TRANSID', 'StructProps', 'Transid'),
  ('TRANSID', 'SEQUENCE', 'TransType'),
  ('TRANSID', 'BULKPOSTDEF', 'Transid'),
  ('BULKPOSTDEFID', 'BulkPostMap', 'BulkPostDefid'),
  ('QUERYMASTERID', 'QUERYMASTER', 'QueryMasterid'),
  ('QUERYMASTERID', 'QUERYSQL', 'QueryMasterid'),
  ('QUERYMASTERID', 'QUERYCOLS', 'QueryMasterid'),
  ('QUERYMASTERID', 'QUERYPARAMS', 'QueryMasterid'),
  ('QUERYMASTERID', 'QUERYSUBTOTALS', 'QueryMasterid'),
  ('QUERYMASTERID', 'QUERYBALANCEDEF', 'QueryMasterid'),
  ('QUERYMASTERID', 'QUERYTEMPTABLE', 'QueryMasterid'),
  ('QUERYMASTERID', 'LOADVIEWDEF', 'QueryMasterid'),
  ('QUERYMASTERID', 'SELECTEDVALUES', 'QueryMasterid'),
  ('QUERYMASTERID', 'QUERYUPDATE', 'QueryMasterid'),
  ('QUERYMASTERID', 'QUERYEXPRESSIONS', 'QueryMasterid'),
  ('KORVEXFUNCTIONSID', 'KORVEXFUNCTIONS', 'KorvexFunctionsId');
INSERT INTO TABLERELATION (MasterFieldName, DetailTableName, DetailFieldName, DataType, ISPrimary) VALUES
  ('TRANSID', 'TRANSDEFMASTER', 'Transid', 'C', 'T'),
  ('TRANSID', 'RESIZESPLIT', 'Transid', 'C', 'F'),
  ('TRANSID', 'SPLITMASTER', 'Transid', 'C', 'F'),
  ('TRANSID', 'REPEXPR', 'Transid', 'C', 'F'),
  ('TRANSID', 'FRAMEDETAILS', 'Transid', 'C', 'F'),
  ('TRANSID', 'RELATIONDETAILS', 'Transid', 'C', 'F'),
  ('TRANSID', 'SUBFORMDEF', 'Transid', 'C', 'F'),
  ('TRANSID', 'PARAMETERS', 'Transid', 'C', 'F'),
  ('TRANSID', 'LABELDETAILS', 'Transid', 'C', 'F'),
  ('TRANSID', 'EXPRSET', 'TRANSID', 'C', 'F'),
  ('TRANSID', 'PURPOSE', 'TRANSID', 'C', 'F'),
  ('TRANSID', 'INPUTSQL', 'TransId', 'C', 'F'),
  ('TRANSID', 'TRACKFIELDS', 'Transid', 'C', 'F'),
  ('TRANSID', 'OPTSTRUCTMAP', 'Transid', 'C', 'F'),
  ('TRANSID', 'SEARCHDETAILS', 'TransId', 'C', 'F'),
  ('TRANSID', 'UPDATEDETAILS', 'Transid', 'C', 'F'),
  ('TRANSID', 'FILLGRID', 'TransiD', 'C', 'F'),
  ('TRANSID', 'SQLGRIDMAP', 'Transid', 'C', 'F'),
  ('TRANSID', 'MATCHDEF', 'Transid', 'C', 'F'),
  ('TRANSID', 'MATCHRELATION', 'Transid', 'C', 'F'),
  ('TRANSID', 'LINKENTRYDOC', 'SourceTransid', 'C', 'F'),
  ('TRANSID', 'LINKENTRYDOCDETAIL', 'SourceTransid', 'C', 'F'),
  ('TRANSID', 'StructProps', 'Transid', 'C', 'F'),
  ('TRANSID', 'SEQUENCE', 'TransType', 'C', 'F'),
  ('TRANSID', 'BULKPOSTDEF', 'Transid', 'C', 'F'),
  ('TRANSID', 'UPDATEDETAILS', 'Masterid', 'C', 'F'),
  ('TRANSID', 'LINKENTRYDOC', 'TargetTransid', 'C', 'F'),
  ('TRANSID', 'MATCHDEF', 'MatchTransid', 'C', 'F'),
  ('TRANSID', 'OPTSTRUCTMAP', 'OptTransid', 'C', 'F'),
  ('TRANSID', 'BULKPOSTDEF', 'TargetTransid', 'C', 'F'),
  ('TRANSID', 'QUERYMASTER', 'Transid', 'C', 'F'),
  ('TRANSID', 'QUERYMASTER', 'ReportTransid', 'C', 'F'),
  ('TRANSID', 'QUERYCOLS', 'TransId', 'C', 'F'),
  ('TRANSID', 'KORVEXFUNCTIONS', 'Transid', 'C', 'F'),
  ('TRANSDESC', 'TRANSDEFMASTER', 'TransDesc', 'C', 'T'),
  ('QUERYNAME', 'QUERYMASTER', 'QueryName', 'C', 'T'),
  ('QUERYNAME', 'QUERYSQL', 'QueryName', 'C', 'F'),
  ('QUERYNAME', 'QUERYMASTER', 'NextQueryname', 'C', 'F'),
  ('QUERYNAME', 'LOADVIEWDEF', 'QueryName', 'C', 'F'),
  ('QUERYNAME', 'SUBFORMDEF', 'QueryName', 'C', 'F'),
  ('QUERYNAME', 'FILLGRID', 'FromKorvexQuery', 'C', 'F'),
  ('TABLENAME', 'TRANSDEFMASTER', 'TableName', 'C', 'T'),
  ('TABLENAME', 'FRAMEDETAILS', 'Tablename', 'C', 'F'),
  ('TABLENAME', 'RELATIONDETAILS', 'DetailTable', 'C', 'F'),
  ('TABLENAME', 'RELATIONDETAILS', 'MasterTable', 'C', 'F'),
  ('TABLENAME', 'SUBFORMDEF', 'SaveTableName', 'C', 'F'),
  ('TABLENAME', 'PARAMETERS', 'SaveTableName', 'C', 'F'),
  ('RESIZESPLITID', 'RESIZESPLIT', 'ResizeSplitid', 'N', 'T'),
  ('RESIZESPLITID', 'SPLITMASTER', 'LeftResizeSplitterid', 'N', 'F'),
  ('RESIZESPLITID', 'SPLITMASTER', 'RightResizeSplitterid', 'N', 'F'),
  ('RESIZESPLITID', 'SPLITMASTER', 'TopResizeSplitterid', 'N', 'F'),
  ('RESIZESPLITID', 'SPLITMASTER', 'BottomResizeSplitterid', 'N', 'F'),
  ('SPLITMASTERID', 'SPLITMASTER', 'Splitmasterid', 'N', 'T'),
  ('SPLITMASTERID', 'FRAMEDETAILS', 'SplitID', 'N', 'F'),
  ('EXPRID', 'REPEXPR', 'Exprid', 'N', 'T'),
  ('EXPRID', 'PARAMETERS', 'Exprn', 'N', 'F'),
  ('EXPRID', 'PARAMETERS', 'ValidateExpr', 'N', 'F'),
  ('EXPRID', 'PARAMETERS', 'VisibleExpr', 'N', 'F'),
  ('EXPRID', 'SUBFORMDEF', 'ValidateExprn1', 'N', 'F'),
  ('EXPRID', 'SUBFORMDEF', 'ControlExprn', 'N', 'F'),
  ('MATCHDEFID', 'MATCHDEF', 'MatchDefid', 'N', 'T'),
  ('MATCHDEFID', 'MATCHRELATION', 'Matchdefid', 'N', 'F'),
  ('LINKENTRYDOCID', 'LINKENTRYDOC', 'LinkentryDocid', 'N', 'T'),
  ('LINKENTRYDOCID', 'LINKENTRYDOCDETAIL', 'LinkEntryDocid', 'N', 'F'),
  ('BULKPOSTDEFID', 'BULKPOSTDEF', 'BulkPostDefid', 'N', 'T'),
  ('BULKPOSTDEFID', 'BulkPostMap', 'BulkPostDefid', 'N', 'F'),
  ('QUERYMASTERID', 'QUERYMASTER', 'QueryMasterid', 'N', 'T'),
  ('QUERYMASTERID', 'QUERYSQL', 'QueryMasterid', 'N', 'F'),
  ('QUERYMASTERID', 'QUERYCOLS', 'QueryMasterid', 'N', 'F'),
  ('QUERYMASTERID', 'QUERYPARAMS', 'QueryMasterid', 'N', 'F'),
  ('QUERYMASTERID', 'QUERYSUBTOTALS', 'QueryMasterid', 'N', 'F'),
  ('QUERYMASTERID', 'QUERYBALANCEDEF', 'QueryMasterid', 'N', 'F'),
  ('QUERYMASTERID', 'QUERYTEMPTABLE', 'QueryMasterid', 'N', 'F'),
  ('QUERYMASTERID', 'LOADVIEWDEF', 'QueryMasterid', 'N', 'F'),
  ('QUERYMASTERID', 'SELECTEDVALUES', 'QueryMasterid', 'N', 'F'),
  ('QUERYMASTERID', 'QUERYUPDATE', 'QueryMasterid', 'N', 'F'),
  ('QUERYMASTERID', 'QUERYEXPRESSIONS', 'QueryMasterid', 'N', 'F'),
  ('QUERYMASTERID', 'INPUTSQL', 'QUERYMASTERID', 'N', 'F'),
  ('QUERYMASTERID', 'MATCHDEF', 'QueryMasterId', 'N', 'F'),
  ('QUERYMASTERID', 'EXPRSET', 'QUERYMASTERID', 'N', 'F'),
  ('QUERYMASTERID', 'KORVEXFUNCTIONS', 'Querymasterid', 'N', 'F'),
  ('QUERYSQLID', 'QUERYSQL', 'QuerySQLid', 'N', 'T'),
  ('QUERYSQLID', 'QUERYCOLS', 'QuerySQLid', 'N', 'F'),
  ('QUERYSQLID', 'QUERYPARAMS', 'ParamsSQLId', 'N', 'F'),
  ('QUERYCOLSID', 'QUERYCOLS', 'QueryColsid', 'N', 'T'),
  ('QUERYCOLSID', 'QUERYBALANCEDEF', 'QueryColsid', 'N', 'F'),
  ('QUERYSUBTOTALSID', 'QUERYSUBTOTALS', 'QuerySubtotalsid', 'N', 'T'),
  ('QUERYSUBTOTALSID', 'QUERYBALANCEDEF', 'QuerySubTotalsid', 'N', 'F'),
  ('KORVEXFUNCTIONSID', 'KORVEXFUNCTIONS', 'KorvexFunctionsId', 'N', 'T'),
  ('KORVEXFUNCTIONSID', 'KORVEXFUNCTIONS', 'ParentId', 'N', 'F');
INSERT INTO DEPRELATION (DefType, TableName, FieldName, DefIDFieldName, DefIdDataType, DepType, DataType) VALUES
  ('TRANSID', 'PARAMETERS', 'MODEOFENTRY', 'Transid', 'C', 'TRANSID', 'C'),
  ('TRANSID', 'UPDATEDETAILS', 'MASTERID', 'Transid', 'C', 'TRANSID', 'C'),
  ('TRANSID', 'LINKENTRYDOC', 'TARGETTRANSID', 'SourceTransid', 'C', 'TRANSID', 'C'),
  ('TRANSID', 'MATCHDEF', 'MATCHTRANSID', 'Transid', 'C', 'TRANSID', 'C'),
  ('TRANSID', 'MATCHDEF', 'QUERYMASTERID', 'Transid', 'C', 'QUERYMASTERID', 'N'),
  ('TRANSID', 'INPUTSQL', 'QUERYMASTERID', 'TransId', 'C', 'QUERYMASTERID', 'N'),
  ('TRANSID', 'OPTSTRUCTMAP', 'OPTTRANSID', 'Transid', 'C', 'TRANSID', 'C'),
  ('TRANSID', 'BULKPOSTDEF', 'TARGETTRANSID', 'Transid', 'C', 'TRANSID', 'C'),
  ('TRANSID', 'BULKPOSTDEF', 'BULKPOSTDEFID', 'Transid', 'C', 'BULKPOSTDEFID', 'N'),
  ('TRANSID', 'KORVEXFUNCTIONS', 'KORVEXFUNCTIONSID', 'Transid', 'C', 'KORVEXFUNCTIONSID', 'N'),
  ('QUERYMASTERID', 'QUERYMASTER', 'NEXTQUERYNAME', 'QueryMasterid', 'N', 'QUERYMASTERID', 'N'),
  ('QUERYMASTERID', 'QUERYMASTER', 'TRANSID', 'QueryMasterid', 'N', 'TRANSID', 'C'),
  ('QUERYMASTERID', 'KORVEXFUNCTIONS', 'KORVEXFUNCTIONSID', 'Querymasterid', 'N', 'KORVEXFUNCTIONSID', 'N'),
  ('KORVEXFUNCTIONSID', 'KORVEXFUNCTIONS', 'PARENTID', 'KorvexFunctionsId', 'N', 'KORVEXFUNCTIONSID', 'N');
