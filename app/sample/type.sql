-- 型のサンプル

-- 1. 複合型: 属性ごとに照合順序も指定できます
CREATE TYPE sample_address AS (
    zip     varchar(8),
    city    text COLLATE "C",
    number  integer
);

-- 2. 列挙型: ラベルは並べた順に比較されます
CREATE TYPE sample_level AS ENUM ('low', 'middle', 'high');

-- 3. 範囲型: 差分関数を指定すると GiST 索引が効率よく働きます
CREATE FUNCTION sample_float_diff(a float8, b float8) RETURNS float8
LANGUAGE sql IMMUTABLE STRICT
AS $$ SELECT a - b $$;

CREATE TYPE sample_floatrange AS RANGE (
    SUBTYPE = float8,
    SUBTYPE_DIFF = sample_float_diff
);

-- 4. シェル型と基本型 (作成にはスーパーユーザー権限が必要です)
--    シェル型を作り、入出力関数を定義してから本体を作成します。
CREATE TYPE sample_int;

CREATE FUNCTION sample_int_in(cstring) RETURNS sample_int
LANGUAGE internal IMMUTABLE STRICT AS 'int4in';

CREATE FUNCTION sample_int_out(sample_int) RETURNS cstring
LANGUAGE internal IMMUTABLE STRICT AS 'int4out';

CREATE TYPE sample_int (
    INPUT = sample_int_in,
    OUTPUT = sample_int_out,
    INTERNALLENGTH = 4,
    PASSEDBYVALUE,
    ALIGNMENT = int4
);

-- 使用例
SELECT ROW('100-0001', 'Tokyo', 1)::sample_address;
SELECT 'high'::sample_level > 'low'::sample_level;
SELECT sample_floatrange(1.5, 2.5) @> 2.0::float8;
SELECT '42'::sample_int;
