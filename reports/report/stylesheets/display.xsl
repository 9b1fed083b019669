<?xml version="1.0" encoding="UTF-8"?>
<!-- Display stylesheet of reports: sorted report XML in, an HTML page out.
     Labels and formats come as parameters in the interface language. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8" indent="no"/>

  <xsl:param name="dateformat"/>
  <xsl:param name="timeformat"/>
  <xsl:param name="Categoryname" select="'Category'"/>
  <xsl:param name="Creationdate" select="'Created'"/>
  <xsl:param name="cddvds" select="'Entries'"/>
  <xsl:param name="audiotracks" select="'Audio tracks'"/>
  <xsl:param name="price" select="'Price'"/>
  <xsl:param name="mediatype" select="'Media type'"/>
  <xsl:param name="capacity" select="'Capacity (MB)'"/>
  <xsl:param name="recdepth" select="'Scan depth'"/>
  <xsl:param name="tracks" select="'Tracks'"/>
  <xsl:param name="location" select="'Location'"/>
  <xsl:param name="filesize" select="'Size'"/>
  <xsl:param name="trackinfo" select="'Tracks'"/>
  <xsl:param name="isrc" select="'ISRC'"/>
  <xsl:param name="performer" select="'Performer'"/>
  <xsl:param name="composer" select="'Composer'"/>
  <xsl:param name="swriter" select="'Songwriter'"/>
  <xsl:param name="artist" select="'Artist'"/>
  <xsl:param name="genre" select="'Genre'"/>
  <xsl:param name="year" select="'Year'"/>
  <xsl:param name="length" select="'Length'"/>
  <xsl:param name="catlognbr" select="'Catalogue number'"/>
  <xsl:param name="categories" select="'Categories'"/>
  <xsl:param name="totalprice" select="'Total price'"/>
  <xsl:param name="summary" select="'Summary'"/>
  <xsl:param name="emptytext" select="'The library holds no entries.'"/>
  <xsl:param name="filename" select="'Name'"/>
  <xsl:param name="modified" select="'Modified'"/>
  <xsl:param name="showCover_filepart" select="0"/>
  <xsl:param name="showCover_audiopart" select="0"/>

  <xsl:template match="/report">
    <html>
      <head>
        <title><xsl:value-of select="@title"/></title>
        <style>
          body { font-family: "DejaVu Sans", Arial, sans-serif; font-size: 10pt; margin: 12px; color: #222; }
          h1 { font-size: 16pt; margin: 0 0 10px 0; }
          h2 { font-size: 13pt; margin: 18px 0 6px 0; border-bottom: 1px solid #8aa; }
          h3 { font-size: 11pt; margin: 12px 0 4px 0; }
          table { border-collapse: collapse; margin: 2px 0 6px 0; }
          th, td { text-align: left; padding: 1px 8px 1px 0; vertical-align: top; }
          th { font-weight: normal; color: #555; }
          table.list th { font-weight: bold; color: #222; border-bottom: 1px solid #ccc; }
          td.number { text-align: right; }
          td.name { white-space: pre-wrap; overflow-wrap: anywhere; }
          img.cover { max-width: 160px; max-height: 160px; float: right; margin: 0 0 6px 12px; }
          div.entry { overflow: hidden; margin-left: 12px; }
          p.empty { color: #555; font-style: italic; }
          @media print { h2 { page-break-after: avoid; } div.entry { page-break-inside: avoid; } }
        </style>
      </head>
      <body>
        <h1><xsl:value-of select="@title"/></h1>
        <xsl:if test="not(category | file-structure | audio-details)">
          <p class="empty"><xsl:value-of select="$emptytext"/></p>
        </xsl:if>
        <xsl:apply-templates select="category | file-structure | audio-details | summary"/>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="category">
    <h2><xsl:value-of select="@name"/></h2>
    <xsl:if test="@hasProperty = '1'">
      <table>
        <xsl:call-template name="row"><xsl:with-param name="label" select="$Creationdate"/><xsl:with-param name="node" select="creation-date"/><xsl:with-param name="date" select="1"/></xsl:call-template>
        <xsl:call-template name="row"><xsl:with-param name="label" select="$cddvds"/><xsl:with-param name="node" select="cddvd-number"/></xsl:call-template>
        <xsl:call-template name="row"><xsl:with-param name="label" select="$audiotracks"/><xsl:with-param name="node" select="audio-tracks"/></xsl:call-template>
        <xsl:call-template name="row"><xsl:with-param name="label" select="$price"/><xsl:with-param name="node" select="price"/></xsl:call-template>
        <xsl:if test="comment"><tr><td colspan="2"><xsl:value-of select="comment"/></td></tr></xsl:if>
      </table>
    </xsl:if>
    <xsl:apply-templates select="file-structure | audio-details"/>
  </xsl:template>

  <xsl:template match="file-structure">
    <div class="entry">
      <xsl:if test="$showCover_filepart = 1 and cover-image != ''">
        <img class="cover" src="{cover-image}" alt="{cover-image/@oriname}"/>
      </xsl:if>
      <h3><xsl:value-of select="@cd-name"/></h3>
      <table>
        <xsl:call-template name="row"><xsl:with-param name="label" select="$mediatype"/><xsl:with-param name="node" select="media-type"/></xsl:call-template>
        <xsl:call-template name="row"><xsl:with-param name="label" select="$capacity"/><xsl:with-param name="node" select="cd-capacity"/></xsl:call-template>
        <xsl:call-template name="row"><xsl:with-param name="label" select="$recdepth"/><xsl:with-param name="node" select="recording-depth"/></xsl:call-template>
        <xsl:call-template name="row"><xsl:with-param name="label" select="$location"/><xsl:with-param name="node" select="location"/></xsl:call-template>
        <xsl:call-template name="row"><xsl:with-param name="label" select="$tracks"/><xsl:with-param name="node" select="tracks"/></xsl:call-template>
        <xsl:call-template name="row"><xsl:with-param name="label" select="$price"/><xsl:with-param name="node" select="price"/></xsl:call-template>
      </table>
      <xsl:if test="file-items">
        <table class="list">
          <tr><th><xsl:value-of select="$filename"/></th><th><xsl:if test="file-items/file-size"><xsl:value-of select="$filesize"/></xsl:if></th><th><xsl:if test="file-items/modification-date"><xsl:value-of select="$modified"/></xsl:if></th></tr>
          <xsl:for-each select="file-items">
            <tr>
              <td class="name"><xsl:value-of select="file-name"/><xsl:if test="@type = 'folder'">/</xsl:if></td>
              <td class="number"><xsl:value-of select="file-size"/></td>
              <td><xsl:call-template name="date"><xsl:with-param name="text" select="modification-date"/></xsl:call-template></td>
            </tr>
          </xsl:for-each>
        </table>
      </xsl:if>
    </div>
  </xsl:template>

  <xsl:template match="audio-details">
    <div class="entry">
      <xsl:if test="$showCover_audiopart = 1 and cover-image != ''">
        <img class="cover" src="{cover-image}" alt="{cover-image/@oriname}"/>
      </xsl:if>
      <h3><xsl:value-of select="album"/><xsl:if test="artist != ''"> &#8212; <xsl:value-of select="artist"/></xsl:if></h3>
      <table>
        <xsl:call-template name="row"><xsl:with-param name="label" select="$genre"/><xsl:with-param name="node" select="genre"/></xsl:call-template>
        <xsl:call-template name="row"><xsl:with-param name="label" select="$year"/><xsl:with-param name="node" select="year"/></xsl:call-template>
        <xsl:call-template name="row"><xsl:with-param name="label" select="$mediatype"/><xsl:with-param name="node" select="cd-type"/></xsl:call-template>
        <xsl:call-template name="row"><xsl:with-param name="label" select="$tracks"/><xsl:with-param name="node" select="tracks"/></xsl:call-template>
        <xsl:call-template name="row"><xsl:with-param name="label" select="$length"/><xsl:with-param name="node" select="length"/><xsl:with-param name="seconds" select="1"/></xsl:call-template>
        <xsl:call-template name="row"><xsl:with-param name="label" select="$catlognbr"/><xsl:with-param name="node" select="catalog-number"/></xsl:call-template>
        <xsl:call-template name="row"><xsl:with-param name="label" select="$price"/><xsl:with-param name="node" select="price"/></xsl:call-template>
        <xsl:call-template name="row"><xsl:with-param name="label" select="$location"/><xsl:with-param name="node" select="location"/></xsl:call-template>
      </table>
      <xsl:if test="track-item">
        <table class="list">
          <tr><th>#</th><th><xsl:value-of select="$trackinfo"/></th>
            <xsl:if test="track-item/track-length"><th><xsl:value-of select="$length"/></th></xsl:if>
            <xsl:if test="track-item/track-ISRC"><th><xsl:value-of select="$isrc"/></th></xsl:if>
            <xsl:if test="track-item/track-performer"><th><xsl:value-of select="$performer"/></th></xsl:if>
            <xsl:if test="track-item/track-composer"><th><xsl:value-of select="$composer"/></th></xsl:if>
            <xsl:if test="track-item/track-songwriter"><th><xsl:value-of select="$swriter"/></th></xsl:if>
          </tr>
          <xsl:for-each select="track-item">
            <tr>
              <td class="number"><xsl:value-of select="position()"/></td>
              <td><xsl:value-of select="track-name"/></td>
              <xsl:if test="../track-item/track-length"><td class="number"><xsl:call-template name="duration"><xsl:with-param name="seconds" select="track-length"/></xsl:call-template></td></xsl:if>
              <xsl:if test="../track-item/track-ISRC"><td><xsl:value-of select="track-ISRC"/></td></xsl:if>
              <xsl:if test="../track-item/track-performer"><td><xsl:value-of select="track-performer"/></td></xsl:if>
              <xsl:if test="../track-item/track-composer"><td><xsl:value-of select="track-composer"/></td></xsl:if>
              <xsl:if test="../track-item/track-songwriter"><td><xsl:value-of select="track-songwriter"/></td></xsl:if>
            </tr>
          </xsl:for-each>
        </table>
      </xsl:if>
    </div>
  </xsl:template>

  <xsl:template match="summary">
    <h2><xsl:value-of select="$summary"/></h2>
    <table>
      <xsl:call-template name="row"><xsl:with-param name="label" select="$categories"/><xsl:with-param name="node" select="category-count"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label" select="$cddvds"/><xsl:with-param name="node" select="entry-count"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label" select="$audiotracks"/><xsl:with-param name="node" select="track-count"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label" select="$totalprice"/><xsl:with-param name="node" select="total-price"/></xsl:call-template>
    </table>
  </xsl:template>

  <!-- One label and value line, left out when the field was not chosen or is empty. -->
  <xsl:template name="row">
    <xsl:param name="label"/>
    <xsl:param name="node"/>
    <xsl:param name="date" select="0"/>
    <xsl:param name="seconds" select="0"/>
    <xsl:if test="normalize-space($node) != ''">
      <tr>
        <th><xsl:value-of select="$label"/></th>
        <td>
          <xsl:choose>
            <xsl:when test="$date = 1"><xsl:call-template name="date"><xsl:with-param name="text" select="$node"/></xsl:call-template></xsl:when>
            <xsl:when test="$seconds = 1 and string(number($node)) != 'NaN'"><xsl:call-template name="duration"><xsl:with-param name="seconds" select="$node"/></xsl:call-template></xsl:when>
            <xsl:otherwise><xsl:value-of select="$node"/></xsl:otherwise>
          </xsl:choose>
        </td>
      </tr>
    </xsl:if>
  </xsl:template>

  <!-- A report time (yyyy-MM-ddTHH:mm:ss) in the user's date and time formats
       (Qt's pattern letters; quoted text kept, "t" left out); without formats
       it stays in the ISO form. -->
  <xsl:template name="date">
    <xsl:param name="text"/>
    <xsl:choose>
      <xsl:when test="$dateformat != '' and string-length($text) &gt;= 19">
        <xsl:variable name="date">
          <xsl:call-template name="format-time"><xsl:with-param name="pattern" select="$dateformat"/><xsl:with-param name="time" select="$text"/></xsl:call-template>
        </xsl:variable>
        <xsl:variable name="clock">
          <xsl:call-template name="format-time"><xsl:with-param name="pattern" select="$timeformat"/><xsl:with-param name="time" select="$text"/></xsl:call-template>
        </xsl:variable>
        <xsl:value-of select="normalize-space(concat($date, ' ', $clock))"/>
      </xsl:when>
      <xsl:otherwise><xsl:value-of select="translate($text, 'T', ' ')"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="format-time">
    <xsl:param name="pattern"/>
    <xsl:param name="time"/>
    <xsl:if test="$pattern != ''">
      <xsl:variable name="c" select="substring($pattern, 1, 1)"/>
      <xsl:variable name="run">
        <xsl:choose>
          <xsl:when test="not(contains('yMdHhmsapAPt', $c))">1</xsl:when>
          <xsl:when test="substring($pattern, 1, 4) = concat($c, $c, $c, $c)">4</xsl:when>
          <xsl:when test="substring($pattern, 1, 3) = concat($c, $c, $c)">3</xsl:when>
          <xsl:when test="substring($pattern, 1, 2) = concat($c, $c) or substring($pattern, 1, 2) = 'AP' or substring($pattern, 1, 2) = 'ap'">2</xsl:when>
          <xsl:otherwise>1</xsl:otherwise>
        </xsl:choose>
      </xsl:variable>
      <xsl:variable name="hour" select="number(substring($time, 12, 2))"/>
      <xsl:choose>
        <xsl:when test="$c = &quot;'&quot;">
          <xsl:variable name="rest" select="substring($pattern, 2)"/>
          <xsl:choose>
            <xsl:when test="starts-with($rest, &quot;'&quot;)">'<xsl:call-template name="format-time"><xsl:with-param name="pattern" select="substring($rest, 2)"/><xsl:with-param name="time" select="$time"/></xsl:call-template></xsl:when>
            <xsl:when test="contains($rest, &quot;'&quot;)"><xsl:value-of select="substring-before($rest, &quot;'&quot;)"/><xsl:call-template name="format-time"><xsl:with-param name="pattern" select="substring-after($rest, &quot;'&quot;)"/><xsl:with-param name="time" select="$time"/></xsl:call-template></xsl:when>
            <xsl:otherwise><xsl:value-of select="$rest"/></xsl:otherwise>
          </xsl:choose>
        </xsl:when>
        <xsl:otherwise>
          <xsl:choose>
            <xsl:when test="$c = 'y' and $run = 2"><xsl:value-of select="substring($time, 3, 2)"/></xsl:when>
            <xsl:when test="$c = 'y'"><xsl:value-of select="substring($time, 1, 4)"/></xsl:when>
            <xsl:when test="$c = 'M' and $run = 1"><xsl:value-of select="number(substring($time, 6, 2))"/></xsl:when>
            <xsl:when test="$c = 'M'"><xsl:value-of select="substring($time, 6, 2)"/></xsl:when>
            <xsl:when test="$c = 'd' and $run = 1"><xsl:value-of select="number(substring($time, 9, 2))"/></xsl:when>
            <xsl:when test="$c = 'd' and $run = 2"><xsl:value-of select="substring($time, 9, 2)"/></xsl:when>
            <xsl:when test="$c = 'H' and $run = 1"><xsl:value-of select="$hour"/></xsl:when>
            <xsl:when test="$c = 'H'"><xsl:value-of select="substring($time, 12, 2)"/></xsl:when>
            <xsl:when test="$c = 'h' and $run = 1"><xsl:value-of select="($hour + 11) mod 12 + 1"/></xsl:when>
            <xsl:when test="$c = 'h'"><xsl:value-of select="format-number(($hour + 11) mod 12 + 1, '00')"/></xsl:when>
            <xsl:when test="$c = 'm' and $run = 1"><xsl:value-of select="number(substring($time, 15, 2))"/></xsl:when>
            <xsl:when test="$c = 'm'"><xsl:value-of select="substring($time, 15, 2)"/></xsl:when>
            <xsl:when test="$c = 's' and $run = 1"><xsl:value-of select="number(substring($time, 18, 2))"/></xsl:when>
            <xsl:when test="$c = 's'"><xsl:value-of select="substring($time, 18, 2)"/></xsl:when>
            <xsl:when test="$c = 'A' or $c = 'P'"><xsl:value-of select="substring('AMPM', 1 + 2 * ($hour &gt;= 12), 2)"/></xsl:when>
            <xsl:when test="$c = 'a' or $c = 'p'"><xsl:value-of select="substring('ampm', 1 + 2 * ($hour &gt;= 12), 2)"/></xsl:when>
            <xsl:when test="contains('yMdHhmst', $c)"/><!-- day names and the time zone: not in the report -->
            <xsl:otherwise><xsl:value-of select="$c"/></xsl:otherwise>
          </xsl:choose>
          <xsl:call-template name="format-time"><xsl:with-param name="pattern" select="substring($pattern, $run + 1)"/><xsl:with-param name="time" select="$time"/></xsl:call-template>
        </xsl:otherwise>
      </xsl:choose>
    </xsl:if>
  </xsl:template>

  <xsl:template name="duration">
    <xsl:param name="seconds"/>
    <xsl:if test="string(number($seconds)) != 'NaN'">
      <xsl:value-of select="floor($seconds div 60)"/>:<xsl:value-of select="format-number($seconds mod 60, '00')"/>
    </xsl:if>
  </xsl:template>
</xsl:stylesheet>
